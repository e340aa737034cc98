/*
 * Drives one update through a chain of callbacks. start checks the key and the program folder and
 * downloads the package; download_signature then fetches the detached signature; install verifies
 * the package, stages it, checks the installer and places the files. Every path ends in finish,
 * which keeps only the first outcome, deletes the work folder and emits finished on a later turn
 * of the event loop. cancel sets a flag that install and the extraction callback read, and stops a
 * running download, which reports back through wasCancelled.
 */
#include "platform/update_install.h"

#include "utils/signature_check.h"
#include "utils/update/operator_files.h"
#include "utils/update/package.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTimer>
#include <algorithm>

namespace cuivrane::update {

QUrl signature_url(const QUrl& package_url) {
    QUrl url(package_url);
    // Only the path changes, so a query string stays after the added ".sig".
    url.setPath(url.path() + QStringLiteral(".sig"));
    return url;
}

PackageInstall::PackageInstall(const QUrl& package_url, const QString& program_dir, const QByteArray& public_key_pem,
                               QObject* parent)
    : QObject(parent), url_(package_url), program_dir_(program_dir), public_key_pem_(public_key_pem) {}

PackageInstall::~PackageInstall() = default;

namespace {
const QString kPackageName = QStringLiteral("Cuivrane_update.zip");
}

void PackageInstall::start() {
    // Without the key nothing could be verified: not even downloaded.
    if (public_key_pem_.trimmed().isEmpty()) {
        finish(InstallResult::Outcome::NotVerified, QStringLiteral("aucune clé publique de mise à jour n’est configurée"));
        return;
    }
    // Private and beside the program folder: nobody else can plant or swap
    // the package there, and a start after a crash removes it.
    work_ = std::make_unique<WorkFolder>(program_dir_);
    // An empty string means the folder can be switched; any other text is the reason shown to the
    // user.
    const QString blocker = swap_blocker(program_dir_, *work_);
    if (!blocker.isEmpty()) {
        finish(InstallResult::Outcome::ManualUpdateNeeded, blocker);
        return;
    }
    // The package has a size cap and 30000 is passed as the download's time limit; both limits are
    // enforced inside PackageDownload.
    download_ = new PackageDownload(url_, work_->file_path(kPackageName), 30000, kMaxPackageBytes, this);
    connect(download_, &PackageDownload::progress, this, [this](qint64 received, qint64 total) {
        // Downloading fills 0 to 25. For example, 50 of 200 bytes gives 50*25/200 = 6. With no
        // known total, no progress is emitted.
        if (total > 0) emit progress(static_cast<int>(received * 25 / total));
    });
    connect(download_, &PackageDownload::wasCancelled, this, [this] { finish(InstallResult::Outcome::Cancelled, QString()); });
    connect(download_, &PackageDownload::finished, this, [this](const QString& error) {
        if (!error.isEmpty())
            finish(InstallResult::Outcome::DownloadFailed, error);
        else
            download_signature();
    });
    download_->start();
}

void PackageInstall::download_signature() {
    // deleteLater because this runs inside the old download's finished signal; deleting the sender
    // while it is emitting would pull it out from under its own call.
    download_->deleteLater();
    download_ = new PackageDownload(signature_url(url_), work_->file_path(kPackageName + QStringLiteral(".sig")), 30000,
                                    kMaxSignatureBytes, this);
    connect(download_, &PackageDownload::wasCancelled, this, [this] { finish(InstallResult::Outcome::Cancelled, QString()); });
    connect(download_, &PackageDownload::finished, this, [this](const QString& error) {
        if (!error.isEmpty())
            finish(InstallResult::Outcome::NotVerified, QStringLiteral("signature du paquet introuvable (") + error + QLatin1Char(')'));
        else
            install();
    });
    download_->start();
}

void PackageInstall::cancel() {
    if (done_) return;
    cancelled_ = true;
    // With no download running, only the flag is set; install and the extraction callback pick it
    // up.
    if (download_ && download_->running()) download_->cancel();  // reports through wasCancelled
}

void PackageInstall::install() {
    // A cancel that came after the signature download finished is only seen here.
    if (cancelled_) {
        finish(InstallResult::Outcome::Cancelled, QString());
        return;
    }
    const QString package = work_->file_path(kPackageName);
    QFile signature_file(work_->file_path(kPackageName + QStringLiteral(".sig")));
    QString why;
    if (!signature_file.open(QIODevice::ReadOnly) ||
        !ed25519_verify_file(package, signature_file.readAll(), public_key_pem_, &why)) {
        // An empty reason means the signature file could not be opened, so the file's own error is
        // reported.
        finish(InstallResult::Outcome::NotVerified, why.isEmpty() ? signature_file.errorString() : why);
        return;
    }
    emit extracting();
    WorkFolder& work = *work_;
    const StagedPackage staged =
        stage_package(package, work.staging_dir(), program_dir_, kMaxPackageBytes, [this](int i, int n) {
            // Extraction fills 25 to 50. For example, entry 3 of 10 gives 25 + 75/10 = 32; max(n,
            // 1) avoids dividing by zero when there are no entries.
            emit progress(25 + i * 25 / std::max(n, 1));
            // Events are processed here so cancel() and repaints can run during the extraction.
            QCoreApplication::processEvents();
            // Returning false tells stage_package to stop.
            return !cancelled_;
        });
    // Both values are checked because the flag may be set after stage_package's last callback.
    if (staged.cancelled || cancelled_) {
        finish(InstallResult::Outcome::Cancelled, QString());
        return;
    }
    if (!staged.error.isEmpty()) {
        finish(InstallResult::Outcome::ExtractionFailed, staged.error);
        return;
    }
    // The installer runs from where the package places it; the installation's
    // own files are never replaced, so one of their paths would run the
    // installation's file instead of the one checked here.
    if (!staged.installer.isEmpty() && is_operator_path(staged.installer)) {
        finish(InstallResult::Outcome::PackageRefused,
               QStringLiteral("son installateur %1 est placé parmi les fichiers propres à l’installation").arg(staged.installer));
        return;
    }
    QByteArray installer_signature;
    if (!staged.installer.isEmpty()) {
        const QDir dir(work.staging_dir());
        QFile signature(staged.signature.isEmpty() ? QString() : dir.filePath(staged.signature));
        // At most kMaxSignatureBytes are read, and the same bytes go into the result so the
        // installer can be checked again before it runs.
        if (staged.signature.isEmpty() || !signature.open(QIODevice::ReadOnly))
            why = QStringLiteral("signature absente");
        else if (installer_signature = signature.read(kMaxSignatureBytes);
                 ed25519_verify_file(dir.filePath(staged.installer), installer_signature, public_key_pem_, &why))
            why.clear();
        if (!why.isEmpty()) {
            finish(InstallResult::Outcome::InstallerNotTrusted, why);
            return;
        }
    }
    bool busy = false;
    // busy reports whether another process held the program folder; it decides between ProgramBusy
    // and SwitchFailed.
    const QString error = place_staged(work, staged.files, program_dir_, switch_hook_, &busy);
    if (!error.isEmpty()) {
        finish(busy ? InstallResult::Outcome::ProgramBusy : InstallResult::Outcome::SwitchFailed, error);
        return;
    }
    finish(InstallResult::Outcome::Installed, QString(), staged.installer, installer_signature);
}

void PackageInstall::finish(InstallResult::Outcome outcome, const QString& error, const QString& installer,
                            const QByteArray& installer_signature) {
    // Only the first outcome counts. A cancel that arrives while a download is failing cannot send
    // a second result.
    if (done_) return;
    done_ = true;
    work_.reset();  // the package goes now, whatever the outcome
    InstallResult result{outcome, error, installer, installer_signature};
    // Emitting through a zero-delay timer means a finish reached inside start() still reaches
    // slots connected after start() returns. The timer is tied to this object, so nothing is
    // emitted once the object is gone.
    QTimer::singleShot(0, this, [this, result] { emit finished(result); });
}

}  // namespace cuivrane::update

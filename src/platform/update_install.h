#pragma once
// One update, from the package's address to the new program folder. First
// the program folder must be one that can be switched over in one step;
// then the package and its detached signature (the package's address with
// ".sig" after its path) are downloaded into the private work folder beside
// it; the signature is checked with the installation's key over the
// package's bytes before anything is extracted; the package is extracted
// there, its installer's own signature checked, and the program folder
// switched over all at once (utils/update/switch.h). Runs on the thread that
// starts it; events keep flowing during the extraction.
#include "utils/update/switch.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>
#include <memory>

namespace cuivrane::update {

class PackageDownload;

constexpr qint64 kMaxSignatureBytes = 4096;

struct InstallResult {
    enum class Outcome {
        Installed,            // the program folder holds the new version
        Cancelled,
        ManualUpdateNeeded,   // the program folder cannot be switched over: nothing downloaded
        DownloadFailed,       // the package could not be downloaded
        NotVerified,          // no key, no signature or a wrong one: nothing extracted
        ExtractionFailed,     // the package could not be extracted: the program folder is as it was
        InstallerNotTrusted,  // the package's install.sh is not signed: nothing placed
        PackageRefused,       // the package would not install as signed (an installer among the installation's files)
        SwitchFailed,         // the new folder could not take the program folder's place: as it was
        ProgramBusy,          // another process acts on the program folder (a start, an update): as it was
    };
    Outcome outcome = Outcome::Installed;
    QString error;
    QString installer;              // relative path of the installer now in the program folder, empty when none
    QByteArray installer_signature;  // its signature as checked before placing, checked again before it runs
};

// The address of a package's signature.
QUrl signature_url(const QUrl& package_url);

class PackageInstall : public QObject {
    Q_OBJECT
public:
    PackageInstall(const QUrl& package_url, const QString& program_dir, const QByteArray& public_key_pem,
                   QObject* parent = nullptr);
    ~PackageInstall() override;

    void start();
    void cancel();
    // Passed on to the switch (tests stop there).
    void set_switch_hook(SwitchHook hook) { switch_hook_ = std::move(hook); }

signals:
    // 0 to 25 while downloading (when the size is known), 25 to 50 while extracting.
    void progress(int value);
    void extracting();
    // Emitted once, from the event loop.
    void finished(const cuivrane::update::InstallResult& result);

private:
    void download_signature();
    void install();
    void finish(InstallResult::Outcome outcome, const QString& error, const QString& installer = QString(),
                const QByteArray& installer_signature = QByteArray());

    QUrl url_;
    QString program_dir_;
    QByteArray public_key_pem_;
    SwitchHook switch_hook_;
    std::unique_ptr<WorkFolder> work_;
    PackageDownload* download_ = nullptr;
    bool cancelled_ = false;
    bool done_ = false;
};

}  // namespace cuivrane::update

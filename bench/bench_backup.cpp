// Complete backup of a ~200 MB data folder against `zip -r -q -6` of the same
// folder, both run as child processes in the same run; our peak memory.
//   backup.complete_vs_zip   median time ours / median time zip (at most 1.0)
//   backup.peak_rss_mb       peak resident memory of our backup process
// BENCH_BACKUP_EXPLORE=1 also times thread counts and levels (standard error).
#include "bench_stats.h"
#include "base/app_paths.h"
#include "support/process_util.h"
#include "support/temp_env.h"
#include "tabs/data/backup_store.h"
#include "utils/fernet.h"
#include "utils/log.h"
#include "utils/sqlite_db.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cstdio>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

// Declared so that posix_spawnp can hand the child this process's own environment, which by then
// holds the XDG_DATA_HOME and XDG_CACHE_HOME values that main sets with qputenv.
extern char** environ;

using namespace cuivrane;
using bench::median;

namespace {

// Written into the .bench-version stamp; make_data_folder keeps the cached folder only while the
// stamp equals this value, so raising it forces a full rebuild on the next run.
constexpr int kDataVersion = 2;
// Number of timed pairs (ours, then zip); the reported times are medians over these runs.
constexpr int kRuns = 5;

// Placed relative to the executable's directory, so the generated folder survives between bench
// runs and is built only once.
QString cache_root() { return QCoreApplication::applicationDirPath() + QStringLiteral("/../bench-cache/backup"); }
QString xdg_data() { return cache_root() + QStringLiteral("/xdg-data"); }
QString data_dir() { return xdg_data() + QStringLiteral("/Cuivrane"); }

// Vocabulary for phrase(); the accented words make the stored text multi-byte UTF-8, as real
// French data would be.
const char* const kWords[] = {"poulet",  "boeuf",   "saumon",  "carotte", "pomme",    "tarte",    "crème",
                              "brûlée",  "salade",  "niçoise", "gratin",  "sauce",    "béarnaise", "fromage",
                              "chèvre",  "miel",    "thym",    "romarin", "citron",   "vanille",  "chocolat",
                              "framboise", "Dupont", "Martin",  "Bernard", "Lefèvre", "séminaire", "allergie",
                              "gluten",  "lactose", "arachide", "livraison", "Metro",  "Promocash", "cuisine",
                              "salle",   "plonge",  "matin",   "soir",    "coupure",  "kg",       "litre"};

// Draws n words uniformly, with repeats, and joins them with spaces, e.g. n=2 may give "miel
// gratin"; n=0 gives an empty string.
QString phrase(QRandomGenerator& rng, int n) {
    QStringList words;
    for (int i = 0; i < n; ++i) words << QString::fromUtf8(kWords[rng.bounded(int(std::size(kWords)))]);
    return words.join(QLatin1Char(' '));
}

// bounded's upper bound is exclusive, so the month is 1..12 and the day 1..28, each zero-padded
// (e.g. "2025-03-07"); capping at 28 keeps every date valid in every month.
QString date(QRandomGenerator& rng) {
    return QStringLiteral("2025-%1-%2").arg(rng.bounded(1, 13), 2, 10, QChar('0')).arg(rng.bounded(1, 29), 2, 10, QChar('0'));
}

// Fills a database with rows of the given table until the file reaches `mb`.
void fill_database(const QString& path, qint64 mb, const QString& schema, const QString& insert,
                   const std::function<void(SqliteStmt&, QRandomGenerator&)>& bind) {
    // Starting from no file lets the CREATE statements succeed and the size loop begin from an
    // empty database.
    QFile::remove(path);
    SqliteDb db(path);
    db.exec(schema);
    // Seeded from the path's hash, so the databases don't all draw the same sequence.
    QRandomGenerator rng(static_cast<quint32>(qHash(path)));
    // Size is checked only between batches of 5000 rows, so the file can overshoot the target by
    // up to one batch; e.g. mb=45 stops at the first batch ending past 47,185,920 bytes.
    while (QFileInfo(path).size() < mb * 1024 * 1024) {
        // One transaction per batch, so each 5000 inserts commit once instead of once per row.
        SqliteTransaction tx(db);
        auto stmt = db.prepare(insert);
        for (int i = 0; i < 5000; ++i) {
            // Reset before each bind so the statement can run again after the previous row.
            stmt.reset();
            bind(stmt, rng);
            stmt.run();
        }
        // The commit writes the batch to the file, so the next size check sees it.
        tx.commit();
    }
}

void make_data_folder() {
    const QString stamp = data_dir() + QStringLiteral("/.bench-version");
    // The stamp is written last, so a build stopped halfway reads as stale and is redone.
    if (test::read_file(stamp).toInt() == kDataVersion) return;
    // Removes the whole cache root, including any earlier zip output and XDG cache, not just the
    // data folder.
    QDir(cache_root()).removeRecursively();
    QDir().mkpath(data_dir());
    std::fprintf(stderr, "building the data folder in %s\n", qPrintable(data_dir()));
    // Ends in '/', so the file names below can be appended directly.
    const QString d = data_dir() + QLatin1Char('/');

    // The five databases total 45+30+20+12+5 = 112 MB; the client table is created but left empty,
    // and only seminar rows are inserted.
    fill_database(d + "seminaires.db", 45,
                  "CREATE TABLE client (id INTEGER PRIMARY KEY, groupe TEXT, nom TEXT, email TEXT, telephone TEXT);"
                  "CREATE TABLE seminar (id INTEGER PRIMARY KEY, client_id INTEGER, date TEXT, heure_debut TEXT,"
                  " heure_fin TEXT, person_count INTEGER, menu_id INTEGER, allergens TEXT, notes TEXT, created_at TEXT);"
                  "CREATE INDEX seminar_date ON seminar(date);",
                  "INSERT INTO seminar (client_id, date, heure_debut, heure_fin, person_count, menu_id, allergens,"
                  " notes, created_at) VALUES (?,?,?,?,?,?,?,?,?)",
                  [](SqliteStmt& s, QRandomGenerator& r) {
                      // menu_id is drawn from -1..59, and notes run from 4 to 29 words.
                      s.bind_all(r.bounded(1, 2000), date(r), QString("09:00"), QString("17:30"), r.bounded(5, 200),
                                 r.bounded(-1, 60), phrase(r, 2), phrase(r, r.bounded(4, 30)),
                                 date(r) + " 10:12:00");
                  });
    // mois is the first seven characters of a date, e.g. "2025-03".
    fill_database(d + "inventaires.db", 30,
                  "CREATE TABLE inventaire (id INTEGER PRIMARY KEY, mois TEXT, produit TEXT, categorie TEXT,"
                  " fournisseur TEXT, quantite REAL, unite TEXT, prix_unitaire REAL);",
                  "INSERT INTO inventaire (mois, produit, categorie, fournisseur, quantite, unite, prix_unitaire)"
                  " VALUES (?,?,?,?,?,?,?)",
                  [](SqliteStmt& s, QRandomGenerator& r) {
                      // Quantities fall in 0.0..99.9 by tenths, unit prices in 0.00..99.99.
                      s.bind_all(date(r).left(7), phrase(r, 3), phrase(r, 1), phrase(r, 1), r.bounded(1000) / 10.0,
                                 QString("kg"), r.bounded(10000) / 100.0);
                  });
    fill_database(d + "commandes.db", 20,
                  "CREATE TABLE commandes (id INTEGER PRIMARY KEY, fournisseur TEXT, produit TEXT, quantite TEXT,"
                  " jour_commande TEXT, jour_livraison TEXT, statut TEXT, created_at TEXT);",
                  "INSERT INTO commandes (fournisseur, produit, quantite, jour_commande, jour_livraison, statut,"
                  " created_at) VALUES (?,?,?,?,?,?,?)",
                  [](SqliteStmt& s, QRandomGenerator& r) {
                      // bounded(3) is non-zero two times in three, so about two thirds of the
                      // orders read "envoyée".
                      s.bind_all(phrase(r, 1), phrase(r, 3), QString::number(r.bounded(1, 50)) + " kg",
                                 QString("Lundi"), QString("Mardi"), QString(r.bounded(3) ? "envoyée" : "en attente"),
                                 date(r) + " 08:00:00");
                  });
    fill_database(d + "plannings.db", 12,
                  "CREATE TABLE planning (id INTEGER PRIMARY KEY, personnel_id INTEGER, zone TEXT, semaine TEXT,"
                  " lundi TEXT, mardi TEXT, mercredi TEXT, jeudi TEXT, vendredi TEXT, samedi TEXT, dimanche TEXT);",
                  "INSERT INTO planning (personnel_id, zone, semaine, lundi, mardi, mercredi, jeudi, vendredi, samedi,"
                  " dimanche) VALUES (?,?,?,?,?,?,?,?,?,?)",
                  [](SqliteStmt& s, QRandomGenerator& r) {
                      // The same shift string fills five days; Wednesday and Sunday are "Repos".
                      const QString day = QStringLiteral("09:00-14:30 | 18:00-23:00 (P:00:30)");
                      // Weeks run from 2025-W1 to 2025-W52.
                      s.bind_all(r.bounded(1, 40), QString(r.bounded(2) ? "Salle" : "Cuisine"),
                                 QString("2025-W%1").arg(r.bounded(1, 53)), day, day, QString("Repos"), day, day, day,
                                 QString("Repos"));
                  });
    fill_database(d + "haccp.db", 5,
                  "CREATE TABLE releves (id INTEGER PRIMARY KEY, module TEXT, equipement TEXT, valeur REAL,"
                  " utilisateur TEXT, commentaire TEXT, created_at TEXT);",
                  "INSERT INTO releves (module, equipement, valeur, utilisateur, commentaire, created_at)"
                  " VALUES (?,?,?,?,?,?)",
                  [](SqliteStmt& s, QRandomGenerator& r) {
                      // Readings fall in -20.0..7.9; the comment has 0 to 7 words, so it can be
                      // empty.
                      s.bind_all(QString("temperatures"), phrase(r, 2), r.bounded(-200, 80) / 10.0, phrase(r, 1),
                                 phrase(r, r.bounded(0, 8)), date(r) + "T10:00:00Z");
                  });

    // Photos: JPEG pictures, as incompressible as real ones.
    const test::CommandResult photos = test::run_python(
        "import io, os, sys\nfrom PIL import Image\n"
        "root = sys.argv[1]; os.makedirs(root, exist_ok=True); total = 0; i = 0\n"
        "while total < 60 * 1024 * 1024:\n"
        "    img = Image.effect_noise((300, 225), 40).resize((1200, 900)).convert('RGB')\n"
        "    b = io.BytesIO(); img.save(b, 'JPEG', quality=90)\n"
        "    open(os.path.join(root, 'photo_%03d.jpg' % i), 'wb').write(b.getvalue()); total += b.tell(); i += 1\n",
        {d + "fiches_photos"});
    // Aborts with Python's error output; the stamp is not yet written, so the next run rebuilds
    // from scratch.
    if (photos.exit_code != 0) qFatal("photos: %s", photos.err.constData());

    // Log files: one Fernet token per line, as the encrypted log writes them.
    const fernet::Key key(fernet::generate_key());
    // Fixed seed, so the message text repeats from build to build, while the key generated just
    // above is new each time.
    QRandomGenerator rng(42);
    for (int f = 0; f < 9; ++f) {
        // Nine files, days 01 to 09; e.g. f=0 gives "app_debug_2025-01-01_101010.log".
        QFile file(d + QStringLiteral("logs/app_debug_2025-01-%1_101010.log").arg(f + 1, 2, 10, QChar('0')));
        // The logs directory does not exist yet on the first file.
        QDir().mkpath(QFileInfo(file).absolutePath());
        file.open(QIODevice::WriteOnly);
        // 13,000 lines per file, 117,000 in all, each the Fernet token of one formatted Debug
        // record.
        for (int i = 0; i < 13000; ++i)
            file.write(key.encrypt(log::format_record(log::Level::Debug, phrase(rng, 8)).toUtf8()) + '\n');
    }
    test::write_file(d + "settings.json", "{\n    \"language\": \"fr\",\n    \"theme\": \"light\"\n}");
    test::write_file(d + "app_settings.ini", "[ETABLISSEMENT]\nnom=Le Bistrot\n");
    // Written last, marking the folder complete.
    test::write_file(stamp, QByteArray::number(kDataVersion));
}

// Wall-clock time of one child from spawn to exit, and that child's peak resident memory.
struct ChildRun {
    double seconds = 0;
    double peak_rss_mb = 0;
};

ChildRun run_child(const QStringList& args, const QString& cwd = QString()) {
    std::vector<QByteArray> storage;
    // The 8-bit copies must outlive posix_spawnp, because argv holds raw pointers into them.
    for (const QString& a : args) storage.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    for (auto& s : storage) argv.push_back(s.data());
    // posix_spawn needs a null-terminated argument vector.
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const QByteArray dir = cwd.toLocal8Bit();
    // With an empty cwd no chdir action is added, so the child starts in this process's working
    // directory.
    if (!cwd.isEmpty()) posix_spawn_file_actions_addchdir_np(&actions, dir.constData());
    QElapsedTimer timer;
    timer.start();
    pid_t pid = 0;
    // posix_spawnp searches PATH, which is how the bare name "zip" is found; our own binary is
    // passed by full path.
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) qFatal("cannot start %s", argv[0]);
    int status = 0;
    struct rusage usage {};
    // Blocks until that child exits; the rusage it fills covers that child alone, so the memory
    // figure is ours or zip's, not the bench's.
    wait4(pid, &status, 0, &usage);
    ChildRun run;
    // The time includes process start and exit, for our backup and for zip alike.
    run.seconds = timer.nsecsElapsed() / 1e9;
    // ru_maxrss is read as kilobytes (Linux's unit), e.g. 204800 gives 200.0 MB.
    run.peak_rss_mb = usage.ru_maxrss / 1024.0;
    posix_spawn_file_actions_destroy(&actions);
    // A signal or a non-zero exit aborts the bench, so a failed backup never yields a timing.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) qFatal("%s failed", argv[0]);
    return run;
}

// Arguments are [self, "--child", archive path, threads, level], as built by run_ours.
int child_main(const QStringList& args) {
    // Keeps the child's log off the console, so it does not mix with the bench's own stderr.
    log::set_console_enabled(false);
    const QString zip = args.value(2);
    const int threads = args.value(3).toInt();
    const int level = args.value(4).toInt();
    // Threads 0 takes the app's own complete-backup path into the archive's folder; any other
    // count writes the archive directly with explicit thread and level options, which is what
    // explore mode times.
    if (threads == 0) {
        backup::perform_backup_to_folder("complete", QFileInfo(zip).absolutePath(), "bench", true, zip);
    } else {
        backup::ArchiveOptions options;
        options.threads = threads;
        options.compression_level = level;
        backup::ArchiveContent content;
        content.complete = true;
        content.include_logs = true;
        backup::write_data_archive(zip, content, backup::local_manifest("complete", true), options);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Set before the child branch, so parent and children resolve the same XDG directories.
    qputenv("XDG_DATA_HOME", xdg_data().toUtf8());
    qputenv("XDG_CACHE_HOME", (cache_root() + "/xdg-cache").toUtf8());
    // Cleared so a value from the calling shell does not reach this run or the children it spawns.
    qunsetenv("CUIVRANE_ENV");
    const QStringList args = app.arguments();
    // The same binary serves as the backup child, so the child's memory is measured apart from the
    // bench.
    if (args.value(1) == QLatin1String("--child")) return child_main(args);

    log::set_console_enabled(false);
    make_data_folder();
    const QString self = app.applicationFilePath();
    const QString ours_zip = data_dir() + "/backups/default/bench.zip";
    const QString zip_out = cache_root() + "/zip-out.zip";
    // Zip archives all of data_dir, so our backups folder must be gone before it runs; zip_out
    // lies in cache_root, outside the archived tree.
    auto clean = [&] {
        QDir(data_dir() + "/backups").removeRecursively();
        QFile::remove(zip_out);
    };
    auto run_ours = [&](int threads, int level) {
        clean();
        const ChildRun run = run_child({self, "--child", ours_zip, QString::number(threads), QString::number(level)});
        // The child's zero exit is not enough; the archive must also be at the expected path.
        if (!QFileInfo::exists(ours_zip)) qFatal("no archive written");
        return run;
    };
    auto run_zip = [&] {
        clean();
        // Running in data_dir with "." keeps archive paths relative, like ours.
        return run_child({"zip", "-r", "-q", "-6", zip_out, "."}, data_dir());
    };

    // Untimed runs that bring the data folder into the page cache for both sides.
    run_ours(0, 0);  // warm the page cache
    run_zip();
    std::vector<double> ours_s, zip_s, rss;
    qint64 ours_size = 0, zip_size = 0;
    for (int i = 0; i < kRuns; ++i) {
        const ChildRun ours = run_ours(0, 0);
        // Read now, because run_zip's clean() deletes the archive next.
        ours_size = QFileInfo(ours_zip).size();
        const ChildRun theirs = run_zip();
        zip_size = QFileInfo(zip_out).size();
        ours_s.push_back(ours.seconds);
        zip_s.push_back(theirs.seconds);
        rss.push_back(ours.peak_rss_mb);
        std::fprintf(stderr, "run %d: ours %.2f s (%.1f MB peak), zip %.2f s\n", i + 1, ours.seconds,
                     ours.peak_rss_mb, theirs.seconds);
    }
    // 3 levels × 5 thread counts × 3 runs = 45 extra backups; each line prints the median time and
    // the size of that setting's last archive.
    if (qEnvironmentVariableIntValue("BENCH_BACKUP_EXPLORE")) {
        for (int level : {1, 3, 6})
            for (int threads : {1, 2, 3, 4, 6}) {
                std::vector<double> t;
                for (int i = 0; i < 3; ++i) t.push_back(run_ours(threads, level).seconds);
                std::fprintf(stderr, "level %d, %d thread(s): %.2f s, %.1f MB\n", level, threads, median(t),
                             QFileInfo(ours_zip).size() / 1048576.0);
            }
    }
    // Leaves only the generated data folder in the cache for reuse.
    clean();
    // A ratio of medians, not a median of per-run ratios; below 1.0 means our backup is faster
    // than zip.
    std::printf("backup.complete_vs_zip: %.3f\n", median(ours_s) / median(zip_s));
    // The worst of the kRuns peaks, not a median.
    std::printf("backup.peak_rss_mb: %.1f\n", *std::max_element(rss.begin(), rss.end()));
    std::printf("backup.complete_s: %.2f\n", median(ours_s));
    std::printf("backup.zip_s: %.2f\n", median(zip_s));
    // Sizes come from the last timed run of each side.
    std::printf("backup.size_vs_zip: %.3f\n", double(ours_size) / double(zip_size));
    return 0;
}

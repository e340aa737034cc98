/*
 * Finds a module's table of function pointers. It first asks the running process for the entry
 * symbol, and only when that fails opens the module file from the folder of the library holding
 * this code and looks the symbol up there. Nothing is cached, so each call repeats the lookup and
 * a failed load is simply attempted again.
 */
#include "utils/module_loader.h"

#include <QFile>
#include <QFileInfo>
#include <QString>
#include <dlfcn.h>
#include <stdexcept>
#include <string>

namespace cuivrane {

namespace {

using Entry = const void* (*)();

// The folder of the library holding this code: the modules sit beside it.
QString module_path(const char* file_name) {
    Dl_info info{};
    QString path = QString::fromUtf8(file_name);
    // module_table's own address tells dladdr which file holds this code. If dladdr fails, the
    // bare file name goes to dlopen unchanged.
    if (dladdr(reinterpret_cast<const void*>(&module_table), &info) != 0 && info.dli_fname)
        path = QFileInfo(QFile::decodeName(info.dli_fname)).absolutePath() + QLatin1Char('/') + path;
    return path;
}

}  // namespace

const void* module_table(const char* file_name, const char* entry_name) {
    auto entry = reinterpret_cast<Entry>(dlsym(RTLD_DEFAULT, entry_name));
    if (!entry) {
        // Already loaded: dlopen only counts one more reference.
        void* handle = dlopen(QFile::encodeName(module_path(file_name)).constData(), RTLD_LAZY | RTLD_LOCAL);
        if (!handle) {
            const char* reason = dlerror();
            throw std::runtime_error(std::string(file_name) + " : " + (reason ? reason : "chargement impossible"));
        }
        entry = reinterpret_cast<Entry>(dlsym(handle, entry_name));
        if (!entry) throw std::runtime_error(std::string(file_name) + " : symbole absent : " + entry_name);
    }
    // A module whose entry returns null is treated as missing.
    const void* table = entry();
    if (!table) throw std::runtime_error(std::string(file_name) + " : table absente");
    return table;
}

}  // namespace cuivrane

#include "utils/library_loader.h"
#include "utils/lazy_library.h"

#include <QFile>
#include <QFileInfo>
#include <dlfcn.h>
#include <stdexcept>
#include <string>

namespace cuivrane {

namespace {
// `name` is what the error names: the file, not the whole path.
void* open_library(const QByteArray& path, const char* name) {
    void* handle = dlopen(path.constData(), RTLD_LAZY | RTLD_LOCAL);
    if (!handle) {
        const char* reason = dlerror();
        throw std::runtime_error(std::string(name) + " : " + (reason ? reason : "chargement impossible"));
    }
    return handle;
}
}  // namespace

void* load_library_beside(const void* anchor, const char* file_name) {
    Dl_info info{};
    QString path = QString::fromUtf8(file_name);
    if (dladdr(anchor, &info) != 0 && info.dli_fname)
        path = QFileInfo(QFile::decodeName(info.dli_fname)).absolutePath() + QLatin1Char('/') + path;
    return open_library(QFile::encodeName(path), file_name);
}

void* library_symbol(void* handle, const char* symbol) {
    void* address = dlsym(handle, symbol);
    if (!address) throw std::runtime_error(std::string("symbole absent : ") + symbol);
    return address;
}

void* module_symbol(const char* file_name, const char* symbol) {
    return library_symbol(load_library_beside(reinterpret_cast<const void*>(&module_symbol), file_name), symbol);
}

void* system_library_symbol(const char* soname, const char* symbol) {
    // Already opened (by an earlier call or as another library's dependency):
    // dlopen only counts one more reference.
    return library_symbol(open_library(QByteArray(soname), soname), symbol);
}

}  // namespace cuivrane

// Loading the converter's Qt-linked module the first time a picture needs it.
#include <dlfcn.h>

#include <filesystem>

#include "qt_decoder.h"

namespace convert {

calcfile::Result<const QtDecoder*> LoadQtDecoder() {
  static const QtDecoder* decoder = nullptr;
  static std::string failure;
  if (decoder != nullptr) return decoder;
  if (failure.empty()) {
    std::error_code ignored;
    const std::filesystem::path exeDir =
        std::filesystem::read_symlink("/proc/self/exe", ignored).parent_path();
    const std::string module = (exeDir / QUORVANE_QT_MODULE).lexically_normal().string();
    void* handle = ::dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    using Entry = const QtDecoder* (*)();
    const auto entry =
        handle != nullptr ? reinterpret_cast<Entry>(::dlsym(handle, kQtDecoderEntry)) : nullptr;
    if (entry != nullptr) {
      decoder = entry();
      return decoder;
    }
    const char* why = ::dlerror();
    failure = "cannot load the picture decoder " + module + ": " + (why ? why : "unknown error");
  }
  return calcfile::Fail(failure);
}

}  // namespace convert

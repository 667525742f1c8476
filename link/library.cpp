#include "link/library.h"

#include <glib.h>

#include <cstdlib>
#include <mutex>
#include <string>

namespace calclink::detail {
namespace {

void DropLog(const gchar*, GLogLevelFlags, const gchar*, gpointer) {}

}  // namespace

void InitLibraries() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (std::getenv("QUORVANE_LINK_LOG") == nullptr) {
      for (const char* domain : {"ticables", "ticonv"})
        g_log_set_handler(domain, GLogLevelFlags(G_LOG_LEVEL_MASK | G_LOG_FLAG_FATAL), DropLog,
                          nullptr);
    }
    ticables_library_init();
  });
}

std::string LibraryMessage(int error) {
  char* text = nullptr;
  if (ticables_error_get(error, &text) != 0) return {};
  std::string message = text != nullptr ? text : "";
  g_free(text);
  // The first line, without the library's "Msg: " lead.
  message = message.substr(0, message.find('\n'));
  if (message.rfind("Msg: ", 0) == 0) message.erase(0, 5);
  return message;
}

}  // namespace calclink::detail

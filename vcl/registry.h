// The per-user registry, kept as folders under the user's configuration
// folder ($XDG_CONFIG_HOME, or ~/.config when that is unset or empty). The key
// "Software\Quorvane" under HKEY_CURRENT_USER is the folder <config>/Quorvane;
// other keys under "Software\" map the same way, '\' separating folders.
// A key's values live in the file "settings" in its folder, one "name=value"
// line each; a damaged file, or a line that is not understood, reads as
// absent.
#pragma once

#include <QString>

#include "vcl/types.h"

namespace vcl {

enum HKEY { HKEY_CURRENT_USER };

class TRegistry : public TObject {
 public:
  TRegistry() = default;

  HKEY RootKey() const { return root_; }
  void SetRootKey(HKEY root) { root_ = root; }

  // True when the key's folder exists.
  bool KeyExists(const QString& key) const;
  // Creates the key's folder (and its parents) with nothing in it. True when
  // it exists afterwards; false when it cannot be created (a read-only
  // configuration folder, or a file in the way).
  bool CreateKey(const QString& key);

  // The value name of key as a boolean ("1" or "0"); fallback when the key,
  // the value or its file is absent, unreadable or damaged.
  bool ReadBool(const QString& key, const QString& name, bool fallback) const;
  // Stores the value, creating the key when needed and keeping the key's
  // other values. The file is replaced whole or not at all; false when it
  // cannot be written.
  bool WriteBool(const QString& key, const QString& name, bool value);

  // The folder a key maps to.
  static QString KeyPath(const QString& key);
  // The user's configuration folder.
  static QString ConfigFolder();

 private:
  HKEY root_ = HKEY_CURRENT_USER;
};

}  // namespace vcl

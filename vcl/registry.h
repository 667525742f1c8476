// The per-user registry, kept as folders under the user's configuration
// folder ($XDG_CONFIG_HOME, or ~/.config when that is unset or empty). The key
// "Software\Quorvane" under HKEY_CURRENT_USER is the folder <config>/Quorvane;
// other keys under "Software\" map the same way, '\' separating folders.
// Keys hold no values here: a key's existence is all it records.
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

  // The folder a key maps to.
  static QString KeyPath(const QString& key);
  // The user's configuration folder.
  static QString ConfigFolder();

 private:
  HKEY root_ = HKEY_CURRENT_USER;
};

}  // namespace vcl

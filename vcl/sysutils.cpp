#include "vcl/sysutils.h"

#include <QDir>
#include <QFile>

#include "fileio/data_files.h"
#include "vcl/internal.h"

namespace vcl {

QString IntToStr(int value) {
  return QString::number(value);
}

QString FindDataFile(const QString& name) {
  const QStringList& seam = detail::Seams().dataSearchPath;
  std::vector<std::string> folders;
  if (seam.isEmpty()) {
    folders =
        fileio::DataFolders(fileio::ExecutableFolder(), fileio::CurrentDataLookupEnvironment());
  } else {
    for (const QString& folder : seam) folders.push_back(QFile::encodeName(folder).toStdString());
  }
  const std::string found = fileio::FindDataFile(QFile::encodeName(name).toStdString(), folders);
  return found.empty() ? QString() : QDir::cleanPath(QFile::decodeName(found.c_str()));
}

}  // namespace vcl

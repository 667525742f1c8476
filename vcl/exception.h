// The error the platform layer raises (an unreadable bitmap, a design that
// names an unknown component). Application->ShowException reports it.
#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

namespace vcl {

class Exception : public std::exception {
 public:
  explicit Exception(QString message) : Message(std::move(message)), utf8_(Message.toUtf8()) {}
  const char* what() const noexcept override { return utf8_.constData(); }

  QString Message;

 private:
  QByteArray utf8_;
};

}  // namespace vcl

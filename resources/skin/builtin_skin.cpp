#include "resources/skin/builtin_skin.h"

#include <QFile>
#include <QString>

namespace brenquil {
namespace {

QByteArray readResource(const QString& name) {
  QFile file(":/skin/" + name);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

QByteArray BuiltinSkinPicture(const char* member) { return readResource(QString::fromLatin1(member) + ".jpg"); }

std::string BuiltinSkinSizes() { return readResource("sizes.ini").toStdString(); }

}  // namespace brenquil

/*
 * Reads a built-in look's files from the Qt resources, with the dark look in its own folder. A
 * missing file yields empty bytes, and for sizes an empty string.
 */
#include "resources/skin/builtin_skin.h"

#include <QFile>
#include <QString>

namespace brenquil {
namespace {

QByteArray readResource(BuiltinLook look, const QString& name) {
  QFile file((look == BuiltinLook::Dark ? ":/skin/dark/" : ":/skin/") + name);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

QByteArray BuiltinSkinPicture(const char* member, BuiltinLook look) {
  return readResource(look, QString::fromLatin1(member) + ".jpg");
}

std::string BuiltinSkinSizes(BuiltinLook look) { return readResource(look, "sizes.ini").toStdString(); }

}  // namespace brenquil

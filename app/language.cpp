#include "app/language.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTranslator>

namespace brenquil {

bool PrefersChinese(const QLocale& locale) {
  const QStringList languages = locale.uiLanguages();
  const QString first = languages.isEmpty() ? locale.name() : languages.front();
  return first.startsWith("zh", Qt::CaseInsensitive);
}

bool UseLanguage(const QLocale& locale) {
  // Owned by the application object, so it goes with it.
  static QPointer<QTranslator> english;
  delete english.data();  // a translator takes itself out of the application when deleted
  if (PrefersChinese(locale)) return false;
  auto* translator = new QTranslator(QCoreApplication::instance());
  // Built into the program from app/translations/brenquil_en.ts.
  if (!translator->load(":/i18n/brenquil_en.qm")) {
    delete translator;
    return false;
  }
  QCoreApplication::installTranslator(translator);
  english = translator;
  return true;
}

}  // namespace brenquil

#pragma once

// The window's texts are written in Chinese, the language of the books it was made for, and
// that is what a Chinese locale shows. Every other locale gets the English translation that is
// built into the program.
#include <QLocale>

namespace brenquil {

// True when the first language the user prefers is Chinese (any region or script).
bool PrefersChinese(const QLocale& locale);

// Shows the texts made after the call in the locale's language: Chinese as written, anything
// else in English; the toolkit's own dialogs and buttons follow when its Chinese catalogue is
// installed. Returns whether the English translation is in use.
bool UseLanguage(const QLocale& locale);

}  // namespace brenquil

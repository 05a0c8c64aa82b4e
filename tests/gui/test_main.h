#pragma once

// The widget tests run inside the reader's own application object, so an exception that
// escapes a handler is shown as it is in the program.
#include <QTest>

#include "app/application.h"

#define BRENQUIL_GUI_TEST_MAIN(TestClass)                   \
  int main(int argc, char** argv) {                         \
    brenquil::BrenquilApplication app(argc, argv);          \
    app.setAttribute(Qt::AA_Use96Dpi, true);                \
    TestClass test;                                         \
    return QTest::qExec(&test, argc, argv);                 \
  }

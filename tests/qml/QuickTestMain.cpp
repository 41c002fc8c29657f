#include <QtQuickTest/quicktest.h>

// The QML pieces' own tests, each a tst_*.qml of this folder, against the pieces compiled into
// the program.
QUICK_TEST_MAIN(qml)

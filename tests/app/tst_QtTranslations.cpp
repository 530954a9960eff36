/*
 * Looks up button texts in Qt's own translation context before and after installing the Japanese
 * translations. The installation happens once, during the first data row, and the later rows rely
 * on it still being in place.
 */
#include "app/QtTranslations.h"

#include <QCoreApplication>
#include <QtTest>

// Qt's standard buttons and dialogs must speak Japanese like the rest of the program.
class TestQtTranslations : public QObject
{
    Q_OBJECT
private slots:
    void standardTextsBecomeJapanese_data();
    void standardTextsBecomeJapanese();
};

void TestQtTranslations::standardTextsBecomeJapanese_data()
{
    QTest::addColumn<QString>("context");
    QTest::addColumn<QString>("english");
    QTest::addColumn<QString>("japanese");
    QTest::newRow("yes button") << "QPlatformTheme" << "&Yes" << QStringLiteral("はい(&Y)");
    QTest::newRow("no button") << "QPlatformTheme" << "&No" << QStringLiteral("いいえ(&N)");
    QTest::newRow("cancel button") << "QPlatformTheme" << "Cancel" << QStringLiteral("キャンセル");
}

void TestQtTranslations::standardTextsBecomeJapanese()
{
    QFETCH(QString, context);
    QFETCH(QString, english);
    QFETCH(QString, japanese);
    const auto translate = [&] {
        return QCoreApplication::translate(context.toLatin1().constData(), english.toLatin1().constData());
    };
    // Static, so the check for English runs only before the installation; repeated in a later row
    // it would find Japanese and fail.
    static const bool installed = [&] {
        const QString before = translate();
        // If the text is not English beforehand, nothing is installed and the test fails, since a
        // Japanese result would then prove nothing.
        return before == english && InstallJapaneseQtTranslations(*QCoreApplication::instance());
    }();
    QVERIFY2(installed, "Qt's Japanese catalogue (qt6-translations-l10n) is missing");
    QCOMPARE(translate(), japanese);
}

QTEST_GUILESS_MAIN(TestQtTranslations)
#include "tst_QtTranslations.moc"

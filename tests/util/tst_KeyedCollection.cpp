/*
 * Pins down how a keyed collection of QString entries behaves: positions count from 1, keys match
 * without regard to letter case, and lookups hand out pointers that keep an entry alive. Of fills
 * a collection through Add, KeysOf reads the keys back in order, and the tests compare keys,
 * positions and entries after each change. Each test builds its own collection, so none depends on
 * another.
 */
#include "util/KeyedCollection.h"

#include <QTest>

using Collection = KeyedCollection<QString>;

namespace {

Collection Of(const QStringList &keys)
{
    Collection collection;
    for (const QString &key : keys) {
        // Add hands back the entry to fill, or null when the key is taken; a repeated key in the
        // list is skipped and the first item stays.
        if (const auto entry = collection.Add(key))
            *entry = key + QStringLiteral("-item");
    }
    return collection;
}

QStringList KeysOf(const Collection &collection)
{
    QStringList keys;
    for (int i = 1; i <= collection.Count(); ++i)
        keys.append(collection.KeyAt(i));
    return keys;
}

} // namespace

class tst_KeyedCollection : public QObject
{
    Q_OBJECT

private slots:
    void keysIgnoreLetterCase_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("asked");

        QTest::newRow("ASCII") << "_cMain.c" << "_CMAIN.C";
        // Case matching has to reach beyond ASCII, here to an accented letter and below to a
        // full-width one.
        QTest::newRow("accented") << "_cÄrger.c" << "_cärger.c";
        QTest::newRow("full width") << "_cＡ.c" << "_cａ.c";
    }

    void keysIgnoreLetterCase()
    {
        QFETCH(QString, stored);
        QFETCH(QString, asked);
        const Collection collection = Of({QStringLiteral("other"), stored});
        QVERIFY(collection.Contains(asked));
        // Compares the pointers, so key and position must lead to the same entry, not just to
        // equal text.
        QCOMPARE(collection.Item(asked), collection.Item(2));
        QCOMPARE(*collection.Item(asked), stored + QStringLiteral("-item"));
        QCOMPARE(collection.KeyAt(2), stored);
    }

    void duplicateAddFailsAndChangesNothing()
    {
        Collection collection = Of({"a", "b"});
        const auto first = collection.Item("a");
        QCOMPARE(collection.Add("A"), nullptr);
        QCOMPARE(collection.Count(), 2);
        QCOMPARE(KeysOf(collection), (QStringList{"a", "b"}));
        QCOMPARE(collection.Item("a"), first);
        QCOMPARE(*first, QStringLiteral("a-item"));
    }

    void removeMovesLaterEntriesUp_data()
    {
        QTest::addColumn<QVariant>("which"); // a position or a key
        QTest::addColumn<QStringList>("left");

        QTest::newRow("by position") << QVariant(2) << QStringList{"a", "c", "d"};
        QTest::newRow("by key, other case") << QVariant("B") << QStringList{"a", "c", "d"};
        QTest::newRow("first") << QVariant(1) << QStringList{"b", "c", "d"};
        QTest::newRow("last") << QVariant("d") << QStringList{"a", "b", "c"};
    }

    void removeMovesLaterEntriesUp()
    {
        QFETCH(QVariant, which);
        QFETCH(QStringList, left);
        Collection collection = Of({"a", "b", "c", "d"});
        // QVariant(2) holds an int and selects removal by position; QVariant("B") holds a QString
        // and selects removal by key.
        const bool removed = which.typeId() == QMetaType::Int ? collection.Remove(which.toInt())
                                                              : collection.Remove(which.toString());
        QVERIFY(removed);
        QCOMPARE(KeysOf(collection), left);
        // With b gone from a, b, c, d, key c must answer at position 2 and still own c-item: keys,
        // positions and entries have to move together.
        for (int i = 1; i <= left.size(); ++i) {
            QCOMPARE(collection.Item(left.at(i - 1)), collection.Item(i));
            QCOMPARE(*collection.Item(i), left.at(i - 1) + QStringLiteral("-item"));
        }
    }

    void absentEntriesAreVisible()
    {
        Collection collection = Of({"a", "b"});
        // Positions run from 1 to Count, so with two entries both 0 and 3 lie outside and give
        // null, as an unknown key does.
        QCOMPARE(collection.Item(0), nullptr);
        QCOMPARE(collection.Item(3), nullptr);
        QCOMPARE(collection.Item("c"), nullptr);
        QVERIFY(!collection.Remove(0));
        QVERIFY(!collection.Remove(3));
        QVERIFY(!collection.Remove("c"));
        QCOMPARE(collection.Count(), 2);
    }

    void entryOutlivesRemovalWhileReferenced()
    {
        Collection collection = Of({"a", "b"});
        const auto kept = collection.Item("a");
        QVERIFY(collection.Remove("a"));
        QVERIFY(!collection.Contains("a"));
        QCOMPARE(*kept, QStringLiteral("a-item"));
        // The key is free again and the new entry is a different one.
        const auto added = collection.Add("a");
        QVERIFY(added);
        // kept still holds the removed entry, so the new one can't have been given the same
        // address by chance.
        QVERIFY(added != kept);
        QCOMPARE(KeysOf(collection), (QStringList{"b", "a"}));
    }
};

QTEST_GUILESS_MAIN(tst_KeyedCollection)
#include "tst_KeyedCollection.moc"

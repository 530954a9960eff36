#pragma once

#include <QHash>
#include <QString>
#include <QVector>
#include <memory>

// An ordered collection of entries under text keys that match without regard to
// letter case. Positions run from 1 to Count(). Entries are shared: a caller may
// keep an entry alive after it was removed. Failures are visible to the caller:
// Add gives nullptr for a key that is present, Item gives nullptr for a key or
// position that is absent, Remove gives false.
template <typename T>
class KeyedCollection
{
public:
    using Entry = std::shared_ptr<T>;

    [[nodiscard]] Entry Add(const QString &key)
    {
        const QString folded = fold(key);
        if (index_.contains(folded))
            return nullptr;
        auto entry = std::make_shared<T>();
        index_.insert(folded, items_.size());
        items_.append({key, entry});
        return entry;
    }

    int Count() const { return items_.size(); }

    Entry Item(int position) const
    {
        if (position < 1 || position > items_.size())
            return nullptr;
        return items_.at(position - 1).entry;
    }

    Entry Item(const QString &key) const
    {
        const auto it = index_.constFind(fold(key));
        return it == index_.cend() ? nullptr : items_.at(*it).entry;
    }

    bool Contains(const QString &key) const { return index_.contains(fold(key)); }

    // The key as it was given to Add.
    QString KeyAt(int position) const
    {
        if (position < 1 || position > items_.size())
            return {};
        return items_.at(position - 1).key;
    }

    [[nodiscard]] bool Remove(int position)
    {
        if (position < 1 || position > items_.size())
            return false;
        items_.removeAt(position - 1);
        reindex();
        return true;
    }

    [[nodiscard]] bool Remove(const QString &key)
    {
        const auto it = index_.constFind(fold(key));
        if (it == index_.cend())
            return false;
        return Remove(*it + 1);
    }

    auto begin() const { return items_.cbegin(); }
    auto end() const { return items_.cend(); }

    struct Slot
    {
        QString key;
        Entry entry;
    };

private:
    static QString fold(const QString &key) { return key.toCaseFolded(); }

    void reindex()
    {
        index_.clear();
        for (int i = 0; i < items_.size(); ++i)
            index_.insert(fold(items_.at(i).key), i);
    }

    QVector<Slot> items_;
    QHash<QString, int> index_;
};

// Placeholder until the store lands: every read gives its default.
#include "store/ProfileStore.h"

struct ProfileStore::Impl
{
    MessageBoxService *messages = nullptr;
};

ProfileStore::ProfileStore(MessageBoxService *messages) : d(new Impl{messages}) {}
ProfileStore::~ProfileStore() { delete d; }
void ProfileStore::SetMessageBoxService(MessageBoxService *messages) { d->messages = messages; }
QString ProfileStore::GetIniString(const QString &, const QString &, const QString &def,
                                   const QString &) const
{
    return def;
}
QStringList ProfileStore::GetIniSectionNames(const QString &) const { return {}; }
void ProfileStore::WriteIniString(const QString &, const std::optional<QString> &, const QString &,
                                  const QString &)
{
}

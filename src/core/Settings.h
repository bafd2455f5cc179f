#pragma once
#include <QString>
#include <QVariant>
#include <functional>
#include <vector>

class CVelmoraApp;
class CGlobalEnv;

// One key of the profile catalogue: where it lives, its default and its holder.
struct SettingKey {
    enum class Type { Int,
                      Text };
    enum class Scope { Always,
                       FtpModel,
                       OtherModels };   // FtpModel: only when nModel is 0

    QString section;
    QString key;
    Type type = Type::Int;
    Scope scope = Scope::Always;
    bool readOnly = false;      // read, never written (Language)
    bool isProtected = false;   // stored with the per-user protection
    int width = 0;              // fixed field width (the NUL included); 0 = none
    std::function<QVariant()> defaultValue;
    std::function<QVariant()> get;
    std::function<void(const QVariant&)> set;
};

// The catalogue in reading order, bound to the holders of `app` and `env`.
std::vector<SettingKey> SettingsCatalogue(CVelmoraApp& app, CGlobalEnv& env);

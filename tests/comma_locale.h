#pragma once

// A comma-decimal locale (German where it can be had) for the C and C++
// libraries and as Qt's default, for the length of a test; undone on
// destruction. The user's locale may write "1,5" and group "7.145".

#include <clocale>
#include <cstdio>
#include <exception>
#include <locale>
#include <string>

#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>

namespace swarm::testing {

class CommaLocale {
public:
    CommaLocale() {
        savedC_ = std::setlocale(LC_ALL, nullptr);
        savedQt_ = QLocale();
        savedCpp_ = std::locale();
        const char* chosen = nullptr;
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "nl_NL.UTF-8"}) {
            if (std::setlocale(LC_ALL, name) != nullptr) {
                chosen = name;
                break;
            }
        }
        if (chosen == nullptr && compiled_.isValid()) {
            // No such locale installed: compile one for this test.
            QProcess::execute(QStringLiteral("localedef"),
                              {QStringLiteral("-i"), QStringLiteral("de_DE"), QStringLiteral("-f"),
                               QStringLiteral("UTF-8"), compiled_.filePath(QStringLiteral("de_DE.UTF-8"))});
            qputenv("LOCPATH", compiled_.path().toLocal8Bit());
            if (std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr) chosen = "de_DE.UTF-8";
        }
        if (chosen != nullptr) {
            try {
                // The C++ global locale too; setting it sets the C locale again.
                std::locale::global(std::locale(chosen));
            } catch (const std::exception&) {}
            std::setlocale(LC_ALL, chosen);
        }
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    }
    ~CommaLocale() {
        std::setlocale(LC_ALL, savedC_.c_str());
        std::locale::global(savedCpp_);
        QLocale::setDefault(savedQt_);
        qunsetenv("LOCPATH");
    }
    static bool Active() {
        char text[16];
        std::snprintf(text, sizeof text, "%.1f", 1.5);
        return std::string(text) == "1,5";
    }

private:
    std::string savedC_;
    QLocale savedQt_;
    std::locale savedCpp_;
    QTemporaryDir compiled_;
};

}  // namespace swarm::testing

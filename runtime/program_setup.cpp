/*
 * Checks command-line text and picks the Qt platform. The parsers answer nullopt for text they
 * refuse, never a default value. prepareDisplay works only through environment variables, which Qt
 * reads when the application object is constructed, so it has to run before that.
 */
#include "runtime/program_setup.h"

#include "runtime/numbers.h"

#include <QtGlobal>
#include <cstdio>

namespace zenvoro {

QStringList argumentsOf(int argc, char** argv)
{
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    return args;
}

int reportOptionError(const char* program, const QString& error, const QString& usage)
{
    // Help travels through the error text: it prints the usage on stdout and answers 0, while a
    // real error goes to stderr with 2.
    const bool help = error == QLatin1String("help");
    if (!help)
        std::fprintf(stderr, "%s: %s\n", program, qPrintable(error));
    std::fprintf(help ? stdout : stderr, "%s", qPrintable(usage));
    return help ? 0 : 2;
}

bool prepareDisplay(bool offscreenAsked)
{
    const bool offscreen =
        offscreenAsked || (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"));
    if (offscreen) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // A Qt Quick backend already set in the environment is kept; the platform above is
        // overwritten.
        if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
            qputenv("QT_QUICK_BACKEND", "software");
    }
    return offscreen;
}

std::optional<std::pair<double, double>> parseLatLon(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char(','));
    // Text without a comma gives one part and "1,2,3" gives three; both are refused.
    if (parts.size() != 2)
        return std::nullopt;
    const auto lat = numbers::parseInRange(parts[0], -90, 90);
    const auto lon = numbers::parseInRange(parts[1], -180, 180);
    if (!lat || !lon)
        return std::nullopt;
    return std::make_pair(*lat, *lon);
}

std::optional<qint64> parseMs(const QString& option, const QString& text, QString& error)
{
    const auto ms = numbers::parseWhole(text, 0, numbers::kNeverMs);
    // An error set earlier stays, so the first bad option is the one reported.
    if (!ms && error.isEmpty())
        error = QStringLiteral("bad value for %1: %2 is not %3").arg(option, text, numbers::wholeRange(0, numbers::kNeverMs));
    return ms;
}

std::optional<double> parseHeading(const QString& text) { return numbers::parseFinite(text); }

} // namespace zenvoro

#include "core/errors/stack_trace.h"

#include <cxxabi.h>
#include <execinfo.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace kestrevan {

namespace {

constexpr int kMaxFrames = 64;

// "module(mangled+0x1f) [0x...]" -> "module(demangled+0x1f) [0x...]"
QString describeFrame(const char *symbol)
{
    const QByteArray line(symbol);
    const qsizetype open = line.indexOf('(');
    const qsizetype plus = line.indexOf('+', open + 1);
    if (open < 0 || plus <= open + 1)
        return QString::fromLocal8Bit(line);
    const QByteArray mangled = line.mid(open + 1, plus - open - 1);
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> demangled(
        abi::__cxa_demangle(mangled.constData(), nullptr, nullptr, &status), &std::free);
    if (status != 0 || !demangled)
        return QString::fromLocal8Bit(line);
    return QString::fromLocal8Bit(line.left(open + 1)) + QString::fromLocal8Bit(demangled.get()) +
           QString::fromLocal8Bit(line.mid(plus));
}

} // namespace

QString currentStackTrace(const QStringList &skipLeading)
{
    try {
        void *frames[kMaxFrames];
        const int count = ::backtrace(frames, kMaxFrames);
        std::unique_ptr<char *, decltype(&std::free)> symbols(::backtrace_symbols(frames, count), &std::free);
        if (!symbols)
            return {};
        QStringList described;
        for (int i = 0; i < count; ++i)
            described.append(describeFrame(symbols.get()[i]));
        // Start below this function (a sanitizer may add its own frame above it).
        int first = 1;
        for (int i = 0; i < qMin(count, 4); ++i) {
            if (described.at(i).contains(QLatin1String("kestrevan::currentStackTrace")))
                first = i + 1;
        }
        QString text;
        bool leading = true;
        int index = 0;
        for (int i = first; i < count; ++i) {
            const QString &frame = described.at(i);
            if (leading && std::any_of(skipLeading.cbegin(), skipLeading.cend(),
                                       [&](const QString &marker) { return frame.contains(marker); }))
                continue;
            leading = false;
            text += QStringLiteral("#%1 ").arg(index++) + frame + QLatin1Char('\n');
        }
        return text;
    } catch (...) {
        return {};
    }
}

} // namespace kestrevan

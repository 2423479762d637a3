/*
 * Turns one recorded row into a line of text for the recorder's file: AppendRecordLine joins the
 * chosen fields with the format's separator and takes the timestamp of cell 0 from
 * FormatRecordTimestamp.
 */
#include "instruments/control/filerec/uRecordWriter.h"

#include "core/uNumText.h"
#include "instruments/control/uControlBase.h"

#include <QDateTime>

#include <charconv>

namespace
{

void AppendInt(std::string &out, std::int64_t v)
{
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

} // namespace

std::string FormatRecordTimestamp(double t, int timeMode)
{
    switch (timeMode) {
    case rtmRelative: {
        // Seconds with two decimals, rounded half up.
        const std::int64_t centis = RoundHalfUp(t / 10.0);
        const std::int64_t whole = centis / 100;
        const int frac = static_cast<int>(centis % 100 < 0 ? -(centis % 100) : centis % 100);
        std::string s;
        // Integer division drops the sign of a value under one second: -50 ms gives centis -5 and
        // whole 0, so the minus is added here to give "-0.05".
        if (centis < 0 && whole == 0)
            s += '-';
        AppendInt(s, whole);
        s += SystemDecimalSeparator();
        s += static_cast<char>('0' + frac / 10);
        s += static_cast<char>('0' + frac % 10);
        return s;
    }
    case rtmDateTime:
    case rtmTime: {
        // The program's short date and long time: "DD.MM.YYYY" and "hh:nn.ss".
        const QDateTime d = QDateTime::fromMSecsSinceEpoch(RoundHalfUp(t));
        const QString time = d.toString(QStringLiteral("HH:mm.ss"));
        if (timeMode == rtmTime)
            return time.toStdString();
        return (d.toString(QStringLiteral("dd.MM.yyyy/")) + time).toStdString();
    }
    default:
        return {};
    }
}

void AppendRecordLine(std::string &out, const TKombiArrayExtendBuffer &rows, std::int64_t rowNumber,
                      const TRecordFormat &format)
{
    const char sep = format.Csv ? ';' : ' ';
    // next puts the separator before every field except the first.
    bool first = true;
    auto next = [&] {
        if (!first)
            out += sep;
        first = false;
    };
    if (format.Ordinal) {
        next();
        AppendInt(out, rowNumber);
    }
    if (format.Timestamp) {
        next();
        out += FormatRecordTimestamp(rows.GetDouble(0), format.TimeMode);
    }
    for (int c = 1; c <= format.Columns; ++c) {
        next();
        if (rows.IsDouble(c)) {
            out += SystemNumberText(rows.GetDouble(c));
            continue;
        }
        // A line break in a text would start a row of its own.
        const std::size_t at = out.size();
        out += rows.GetString(c);
        // Only the newly appended text is scanned, starting at its old end.
        for (std::size_t i = at; i < out.size(); ++i)
            if (out[i] == '\r' || out[i] == '\n')
                out[i] = ' ';
    }
    out += '\n';
}

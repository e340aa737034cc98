/*
 * Runs pdfinfo and pdftotext on a PDF and turns their output into per-page sizes and rotations, or
 * plain text, for tests to check.
 */
#include "support/pdf_info.h"

#include "support/process_util.h"

#include <QRegularExpression>
#include <QtGlobal>

namespace cuivrane::test {

PdfPages pdf_pages(const QString& path) {
    PdfPages out;
    // With -f 1 -l 9999, pdfinfo prints a "Page N size" and a "Page N rot" line for each page.
    // Standard error is kept with the output so messages show why no page matched.
    const CommandResult r = run_command(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"),
                                                                   QStringLiteral("-l"), QStringLiteral("9999"), path});
    out.raw = QString::fromUtf8(r.out + r.err);
    static const QRegularExpression size(QStringLiteral("^Page\\s+\\d+\\s+size:\\s+([0-9.]+) x ([0-9.]+)"));
    static const QRegularExpression rot(QStringLiteral("^Page\\s+\\d+\\s+rot:\\s+(\\d+)"));
    for (const QString& line : out.raw.split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch s = size.match(line);
        if (s.hasMatch()) {
            const double w = s.captured(1).toDouble(), h = s.captured(2).toDouble();
            auto near = [](double a, double b) { return qAbs(a - b) < 1.5; };
            // The tolerance is 1.5 points either way: a 595 x 842 page is "portrait A4", and 842 x
            // 595 is "landscape A4". Any other size keeps pdfinfo's whole line.
            if (near(w, 595.3) && near(h, 841.9))
                out.sizes << QStringLiteral("portrait A4");
            else if (near(w, 841.9) && near(h, 595.3))
                out.sizes << QStringLiteral("landscape A4");
            else
                out.sizes << line;
        }
        const QRegularExpressionMatch r2 = rot.match(line);
        if (r2.hasMatch()) out.rotations << r2.captured(1).toInt();
    }
    return out;
}

QString pdf_text(const QString& path) {
    return QString::fromUtf8(run_command(QStringLiteral("pdftotext"), {path, QStringLiteral("-")}).out);
}

}  // namespace cuivrane::test

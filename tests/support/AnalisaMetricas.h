/*
 * Pipes metrics text through a Python child running prometheus_client's parser, which prints one
 * sorted "type name{labels} value" line per sample. A parse error or a family without help text
 * makes the script fail, and its traceback is appended to the returned text, so one string
 * comparison checks both.
 */
#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QProcess>
#include <QString>

#include "tests/ImpressaoQt.h"

// The text as Prometheus' own parser reads it: one "name{labels} value" per
// sample, sorted, or the parser's error.
inline QString Analisa(const QByteArray& texto) {
    QProcess p;
    p.start(
        QStringLiteral("/usr/bin/python3"),
        {QStringLiteral("-c"),
         QStringLiteral("import sys\n"
                        "from prometheus_client.parser import text_string_to_metric_families\n"
                        "linhas = []\n"
                        "for f in text_string_to_metric_families(sys.stdin.read()):\n"
                        "    assert f.documentation, f.name\n"
                        "    for s in f.samples:\n"
                        "        r = ','.join('%s=%s' % kv for kv in sorted(s.labels.items()))\n"
                        "        linhas.append('%s %s{%s} %r' % (f.type, s.name, r, s.value))\n"
                        "print('\\n'.join(sorted(linhas)))\n")});
    p.write(texto);
    // Without closing stdin, the script's sys.stdin.read() never returns and the wait times out.
    p.closeWriteChannel();
    EXPECT_TRUE(p.waitForFinished(30000));
    return QString::fromUtf8(p.readAllStandardOutput()) +
           QString::fromUtf8(p.readAllStandardError());
}

/*
 * Turns the station's rows and hand-written text into the reconciliation's values: a shift from a
 * dataset row, times of day as stored or as typed, and the totalizer digit count from an INI
 * setting. TurnoDaLinha may leave Fim invalid, and FechaTurnosSemFim fills those ends afterwards
 * from the next shift's opening, so the list it gets must already be in opening order.
 * HoraAbastecimento tries a fixed-width reading before falling back to HoraEscrita.
 */
#include "conferencia/CamposBanco.h"

#include "base/IniFile.h"
#include "base/Utilitarios.h"
#include "data/DataSet.h"

std::optional<TTurnoConferencia> TurnoDaLinha(const TDataSet& d, bool aberto) {
    if (d.IsNull(QStringLiteral("DtMovimento")) || d.IsNull(QStringLiteral("HrAbertura")))
        return std::nullopt;
    TTurnoConferencia t;
    t.Controle = Trim(d.AsString(QStringLiteral("Controle")));
    t.Descricao = Trim(d.AsString(QStringLiteral("Descricao")));
    t.Vendedor = Trim(d.AsString(QStringLiteral("Nome")));
    t.Aberto = aberto;
    t.Inicio = QDateTime(d.AsDate(QStringLiteral("DtMovimento")),
                         d.AsDateTime(QStringLiteral("HrAbertura")).time());
    // The closing time as the station closed it; else the planned end.
    QTime fechamento;
    // HrFechamento is text: one that cannot be parsed leaves fechamento invalid, so the planned
    // end is used instead.
    if (!d.IsNull(QStringLiteral("DtFechamento")))
        fechamento = HoraEscrita(Trim(d.AsString(QStringLiteral("HrFechamento"))));
    if (fechamento.isValid())
        t.Fim = QDateTime(d.AsDate(QStringLiteral("DtFechamento")), fechamento);
    else if (!d.IsNull(QStringLiteral("DtTermino")) && !d.IsNull(QStringLiteral("HrTermino")))
        t.Fim = QDateTime(d.AsDate(QStringLiteral("DtTermino")),
                          d.AsDateTime(QStringLiteral("HrTermino")).time());
    return t;
}

QTime HoraAbastecimento(const QString& texto) {
    // Two characters at i and i+1 as a number, or -1 where either is not a digit; -1 makes the
    // QTime invalid, which sends the text on to HoraEscrita. "14:02:05" gives 14, 2 and 5.
    const auto digitos = [&texto](qsizetype i) {
        const int d1 = texto[i].digitValue();
        const int d2 = texto[i + 1].digitValue();
        return d1 < 0 || d2 < 0 ? -1 : d1 * 10 + d2;
    };
    if (texto.size() == 8 && texto[2] == QLatin1Char(':') && texto[5] == QLatin1Char(':')) {
        const QTime h(digitos(0), digitos(3), digitos(6));
        if (h.isValid())
            return h;
    }
    const QTime h = HoraEscrita(texto);
    // An unreadable time becomes midnight rather than invalid.
    return h.isValid() ? h : QTime(0, 0);
}

void FechaTurnosSemFim(std::vector<TTurnoConferencia>& turnos, const QDateTime& depois) {
    for (std::size_t k = 0; k < turnos.size(); ++k) {
        if (!turnos[k].Fim.isValid())
            turnos[k].Fim = k + 1 < turnos.size() ? turnos[k + 1].Inicio : depois;
    }
}

QTime HoraEscrita(const QString& texto) {
    const QString t = texto.trimmed();
    // Either separator; a regular expression here was compiled anew for
    // each of a year's readings.
    QStringList partes = QString(t).replace(QLatin1Char('.'), QLatin1Char(':')).split(u':');
    // A single part of 4 or 6 characters is cut into pairs: "1402" gives 14 and 02, "140205" gives
    // 14, 02 and 05; a 5-character "14020" stays one part and is rejected.
    if (partes.size() == 1 && (t.size() == 4 || t.size() == 6))
        partes = t.size() == 4 ? QStringList{t.left(2), t.mid(2)}
                               : QStringList{t.left(2), t.mid(2, 2), t.mid(4)};
    if (partes.size() < 2 || partes.size() > 3)
        return {};
    int valores[3] = {0, 0, 0};
    for (qsizetype i = 0; i < partes.size(); ++i) {
        const QString& p = partes[i];
        // Each part must be one or two digits, so "9:05" passes while signs, spaces or "123" do
        // not.
        bool ok = p.size() >= 1 && p.size() <= 2;
        for (const QChar c : p)
            ok = ok && c.isDigit();
        if (!ok)
            return {};
        valores[i] = p.toInt();
    }
    // Missing seconds stay 0; an out-of-range value such as 25:00 yields an invalid QTime.
    return {valores[0], valores[1], valores[2]};
}

int DigitosEncerrante(const QString& diretorioPrograma) {
    const QString arquivo =
        ProcuraArquivoSemCaixa(ComSeparador(diretorioPrograma), QStringLiteral("VarmenoECF.INI"));
    if (arquivo.isEmpty())
        return TLivroEncerrantes::DigitosPadrao;
    bool ok = false;
    const int digitos =
        TIniFile(arquivo)
            .ReadString(QStringLiteral("POSTO"), QStringLiteral("DIGITOS_ENCERRANTE"), QString())
            .trimmed()
            .toInt(&ok);
    // A non-number, or a count outside 4 to 9, falls back to the default.
    return ok && digitos >= 4 && digitos <= 9 ? digitos : TLivroEncerrantes::DigitosPadrao;
}

#include "capture/LinhasDiario.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <algorithm>
#include <cctype>

#include "base/Win1252.h"

namespace {

using TEntrada = TDiarioAbastecimentos::Entrada;

const QString kFormatoMomento = QStringLiteral("dd/MM/yyyy HH:mm:ss");

// Reads one "P" line: P <n> <date> <time> <S|F> <hex>.
bool LeEntrada(const QList<QByteArray>& campos, TEntrada& e) {
    if (campos.size() != 6 || campos[0] != "P")
        return false;
    bool ok = false;
    e.Numero = campos[1].toLongLong(&ok);
    // Entry numbers must parse and be positive; zero or a negative number makes the whole line
    // unreadable.
    if (!ok || e.Numero <= 0)
        return false;
    e.Lido =
        QDateTime::fromString(QString::fromLatin1(campos[2] + ' ' + campos[3]), kFormatoMomento);
    if (!e.Lido.isValid())
        return false;
    const auto forma = FormaDaLetra(campos[4]);
    if (!forma)
        return false;
    e.Forma = *forma;
    const QByteArray& hex = campos[5];
    // The hex field must be non-empty, hold an even count of characters (two per byte) and contain
    // only hex digits. It is checked before fromHex because fromHex does not reject bad input by
    // itself.
    if (hex.isEmpty() || hex.size() % 2 != 0)
        return false;
    for (char c : hex) {
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
    }
    e.Bytes = QByteArray::fromHex(hex);
    return true;
}

TEntrada* Alvo(std::vector<TEntrada>& pendentes, const QByteArray& campo) {
    bool ok = false;
    const std::int64_t numero = campo.toLongLong(&ok);
    if (!ok)
        return nullptr;
    auto it = std::find_if(pendentes.begin(), pendentes.end(),
                           [&](const TEntrada& p) { return p.Numero == numero; });
    return it == pendentes.end() ? nullptr : &*it;
}

// T <n> <attempts> <R|-><L|->
bool LeEstado(const QList<QByteArray>& campos, std::vector<TEntrada>& pendentes) {
    if (campos.size() != 4 || campos[0] != "T")
        return false;
    bool ok = false;
    const int tentativas = campos[2].toInt(&ok);
    const QByteArray& marcas = campos[3];
    TEntrada* alvo = Alvo(pendentes, campos[1]);
    // Every field is checked before any is stored, so a bad T line leaves its entry exactly as it
    // was.
    if (!alvo || !ok || tentativas < 0 || marcas.size() != 2 ||
        (marcas[0] != 'R' && marcas[0] != '-') || (marcas[1] != 'L' && marcas[1] != '-'))
        return false;
    alvo->Tentativas = tentativas;
    alvo->Reportado = marcas[0] == 'R';
    alvo->LinhaEscrita = marcas[1] == 'L';
    return true;
}

// I <n> <sequence> <reason>
bool LeIncremento(const QByteArray& linha, const QList<QByteArray>& campos,
                  std::vector<TEntrada>& pendentes) {
    if (campos.size() < 4 || campos[0] != "I")
        return false;
    bool ok = false;
    const int antes = campos[2].toInt(&ok);
    TEntrada* alvo = Alvo(pendentes, campos[1]);
    if (!alvo || !ok)
        return false;
    alvo->SequenciaAntes = antes;
    // The reason is the rest of the raw line after the three leading fields and their three
    // spaces, so it may itself contain spaces. For "I 12 345 no room" the offset is 1+2+3+3 = 9,
    // which gives "no room".
    alvo->MotivoRecusa =
        De1252(linha.mid(campos[0].size() + campos[1].size() + campos[2].size() + 3));
    return true;
}

// C <n>, and G <n> for another program's view.
bool LeConclusao(const QList<QByteArray>& campos, TLeituraDiario leitura,
                 std::vector<TEntrada>& pendentes) {
    if (campos.size() != 2 || (campos[0] != "C" && campos[0] != "G"))
        return false;
    bool ok = false;
    const std::int64_t numero = campos[1].toLongLong(&ok);
    if (!ok)
        return false;
    // A stored fueling is looked at again by the program until the file is
    // emptied (its line may not be on disk); to anyone else it is done.
    if (campos[0] == "C" || leitura == TLeituraDiario::Vista) {
        std::erase_if(pendentes, [&](const TEntrada& p) { return p.Numero == numero; });
    } else if (TEntrada* alvo = Alvo(pendentes, campos[1])) {
        alvo->Gravado = true;
    }
    return true;
}

}  // namespace

std::vector<TEntrada> InterpretaDiario(
    const QByteArray& conteudo, TLeituraDiario leitura,
    const std::function<void(int, const QByteArray&)>& danificada) {
    std::vector<TEntrada> pendentes;
    const QList<QByteArray> linhas = conteudo.split('\n');
    for (qsizetype i = 0; i < linhas.size(); ++i) {
        QByteArray linha = linhas[i];
        const bool ultima = i == linhas.size() - 1;
        if (ultima && linha.isEmpty())
            break;  // the file ends with a line end
        // Lines are written ending in "\r\n", so splitting on '\n' leaves a '\r' on each line that
        // has to be dropped.
        if (linha.endsWith('\r'))
            linha.chop(1);
        const QList<QByteArray> campos = linha.split(' ');
        TEntrada e;
        // A last line without its line end was cut by a crash mid-write.
        if (!ultima) {
            if (LeEntrada(campos, e)) {
                pendentes.push_back(std::move(e));
                continue;
            }
            // Each reader checks its own letter first, so at most one of them can accept a line. A
            // line none of them accepts, or an unterminated last line, goes to `danificada` with
            // its 1-based number.
            if (LeEstado(campos, pendentes) || LeIncremento(linha, campos, pendentes) ||
                LeConclusao(campos, leitura, pendentes))
                continue;
        }
        if (danificada)
            danificada(int(i) + 1, linha);
    }
    return pendentes;
}

// Fields are written in the order LeEntrada reads them. The hex is written upper-case; the reader
// accepts either case.
QByteArray LinhaEntrada(const TEntrada& e) {
    return "P " + QByteArray::number(e.Numero) + ' ' + e.Lido.toString(kFormatoMomento).toLatin1() +
           ' ' + LetraForma(e.Forma) + ' ' + e.Bytes.toHex().toUpper() + "\r\n";
}

QByteArray LinhaEstado(const TEntrada& e) {
    // An entry never tried, reported or logged gets no T line, so on reading these fields keep the
    // values a fresh entry has.
    if (e.Tentativas == 0 && !e.Reportado && !e.LinhaEscrita)
        return {};
    return "T " + QByteArray::number(e.Numero) + ' ' + QByteArray::number(e.Tentativas) + ' ' +
           (e.Reportado ? 'R' : '-') + (e.LinhaEscrita ? 'L' : '-') + "\r\n";
}

QByteArray LinhaIncremento(const TEntrada& e) {
    if (!e.SequenciaAntes)
        return {};
    QString motivo = e.MotivoRecusa;
    // Line ends inside the reason become spaces, since LeIncremento takes everything up to the
    // line end as the reason and a break would split it into a second, unreadable line.
    motivo.replace(QLatin1Char('\r'), QLatin1Char(' '))
        .replace(QLatin1Char('\n'), QLatin1Char(' '));
    return "I " + QByteArray::number(e.Numero) + ' ' + QByteArray::number(*e.SequenciaAntes) + ' ' +
           Para1252(motivo) + "\r\n";
}

QByteArray LinhaConclusao(char letra, std::int64_t numero) {
    return QByteArray(1, letra) + ' ' + QByteArray::number(numero) + "\r\n";
}

// Entries are written back in their order. A stored entry gets a G line so the program's next
// start-up still replays it; no C line is ever written, since the program's own reading has
// already removed concluded entries from the list.
QByteArray ConteudoDiario(const std::vector<TEntrada>& pendentes) {
    QByteArray conteudo;
    for (const TEntrada& e : pendentes) {
        conteudo += LinhaEntrada(e) + LinhaEstado(e) + LinhaIncremento(e);
        if (e.Gravado)
            conteudo += LinhaConclusao('G', e.Numero);
    }
    return conteudo;
}

/*
 * Writes the program's two kinds of log: a daily fueling log, named from the clock's date, and an
 * error log that rotates by size into numbered older copies. Every line goes out in Windows-1252
 * and ends in CRLF. Daily-log writes are remembered and later forced to disk by SincronizaLinhas,
 * which also syncs the folder when a file was created. TemLinha finds a fueling in recent daily
 * files through a per-file key cache, refreshed when size or modification time change.
 * GravaLogErro folds identical consecutive errors into a count, and unusable files are remembered
 * so their failure is not told at every line.
 */
#include "app/LogArquivos.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <utility>

#include "base/Arquivo.h"
#include "base/ArquivoInteiro.h"
#include "base/Erro.h"
#include "base/FormatSettings.h"
#include "base/IniFile.h"
#include "base/Relogio.h"
#include "base/Utilitarios.h"
#include "base/Win1252.h"

// Every file name below is made by appending to m_diretorioPrograma, so it is stored once, passed
// through ComSeparador.
TLogArquivos::TLogArquivos(const TRelogio& relogio, QString diretorioPrograma,
                           std::function<void()> processaEvento, TLimitesLogErro limites)
    : m_relogio(relogio),
      m_diretorioPrograma(ComSeparador(std::move(diretorioPrograma))),
      m_processaEvento(std::move(processaEvento)),
      m_limites(limites) {}

TLogArquivos::~TLogArquivos() {
    // FechaRepeticao is noexcept, so a pending repetition count is written on destruction without
    // letting anything escape the destructor.
    FechaRepeticao();
}

// The nine space-separated fields (date, time, nozzle, litres, unit price, total, sequence, id,
// channel) are what TemLinha splits on; the id must stay second to last and the channel a single
// word.
QString TLogArquivos::MontaLinhaLog(const QString& data, const QString& hora,
                                    const QString& codBico, double litros, double total,
                                    double precoUnit, const QString& sequencia, const QString& id,
                                    const QString& canal) {
    QString linha;
    linha.reserve(96);
    linha += QLatin1Char(' ');
    linha += data;
    linha += QLatin1String("   ");
    linha += hora;
    linha += QLatin1String("   ");
    linha += codBico;
    linha += QLatin1String("   ");
    linha += FormataNumero(QStringLiteral("######0.000"), litros);
    linha += QLatin1String("     ");
    linha += FormataNumero(QStringLiteral("######0.000"), precoUnit);
    linha += QLatin1String("     ");
    linha += FormataNumero(QStringLiteral("#######0.00"), total);
    linha += QLatin1String("  ");
    linha += PreencheZeros(sequencia, 3);
    linha += QLatin1Char(' ');
    linha += PreencheZeros(id, 3);
    linha += QLatin1String("    ");
    linha += canal;
    return linha;
}

QStringList TLogArquivos::LinhasCabecalho() const {
    return {
        QString(17, QLatin1Char(' ')) +
            QStringLiteral("ARQUIVO DE LOG DO CONCENTRADOR COMPANYTEC  -  ") +
            DateToStr(m_relogio.Hoje()),
        QString(92, QLatin1Char('=')),
        QStringLiteral("DATA         HORA       BICO       LITRAGEM         VALOR UNIT        "
                       "TOTAL  SEQ  ID   CANAL"),
        QStringLiteral("----------   --------   -----   -----------        -----------  "
                       "-----------  ---  ---  -----"),
    };
}

QString TLogArquivos::ArquivoDoDia() const {
    return ArquivoDoDia(m_relogio.Hoje());
}

// Only '/' is removed from the date text: a date shown as 05/03/24 gives the name LogFluvio050324
// in the program folder.
QString TLogArquivos::ArquivoDoDia(const QDate& dia) const {
    QString data = DateToStr(dia);
    data.remove(QLatin1Char('/'));
    return m_diretorioPrograma + QStringLiteral("LogFluvio") + data;
}

QString TLogArquivos::ArquivoErros() const {
    return m_diretorioPrograma + QStringLiteral("LogErroConcentrador");
}

// For example, n = 3 gives LogErroConcentrador.3 beside the current error log.
QString TLogArquivos::ArquivoErrosAntigo(int n) const {
    return ArquivoErros() + QLatin1Char('.') + QString::number(n);
}

std::optional<QStringList> TLogArquivos::LeArquivoDoDia() {
    const QString nome = ArquivoDoDia();
    const QFileInfo info(nome);
    // exists() is false for a dangling link, so the isSymLink test lets such a link reach the
    // report below instead of being taken as no file.
    if (!info.exists() && !info.isSymLink())
        return std::nullopt;
    // What the day's storing will meet too: told now, and start-up goes on.
    if (!info.isFile() || info.isSymLink()) {
        // A folder or link at the day's name is reported through FalhaArquivo with ELOOP as its
        // cause, and no lines are loaded; nothing is thrown.
        FalhaArquivo(info.fileName(), CausaFalhaArquivo(nome, ELOOP));
        return std::nullopt;
    }
    QFile arquivo(nome);
    if (!arquivo.open(QIODevice::ReadOnly))
        throw EErro(QStringLiteral("Não foi possível ler o arquivo %1: %2")
                        .arg(QDir::toNativeSeparators(nome), arquivo.errorString()));
    // The bytes are decoded from Windows-1252, as AcrescentaLinha writes them.
    return DivideLinhas(De1252(arquivo.readAll()));
}

void TLogArquivos::Espera(const bool& ocupado) const {
    // Only event handling on this same thread could find the flag set; the
    // writers let no events run, so in practice this never turns.
    while (ocupado && m_processaEvento)
        m_processaEvento();
}

bool TLogArquivos::AcrescentaLinha(const QString& nome, const QString& linha) {
    try {
        TArquivo arquivo = TArquivo::Abre(nome, TAbertura::AcrescentaOuCria);
        arquivo.Acrescenta(Para1252(linha) + QByteArrayLiteral("\r\n"));
        arquivo.Fecha();
        // Criado tells the caller that a new file appeared, so the folder itself must later be
        // synced.
        return arquivo.Criado();
    } catch (const EErroGravacao& e) {
        // Errors that leave the file unusable become EArquivoInutilizavel with the bare file name;
        // any other write error becomes a plain EErro with the full path.
        if (ErroDeArquivoInutilizavel(e.Erro()))
            throw EArquivoInutilizavel(QFileInfo(nome).fileName(),
                                       CausaFalhaArquivo(nome, e.Erro()));
        throw EErro(QStringLiteral("Não foi possível gravar o arquivo %1: %2")
                        .arg(QDir::toNativeSeparators(nome), e.Motivo()));
    }
}

void TLogArquivos::EscreveLinhaLog(const QString& linha,
                                   const std::function<void(const QString&)>& mostra) {
    Espera(m_ocupadoAtividade);
    m_ocupadoAtividade = true;
    // The guard clears the busy flag on every exit, a throw from AcrescentaLinha included.
    const auto libera = qScopeGuard([this] { m_ocupadoAtividade = false; });
    const QString arquivo = ArquivoDoDia();
    const bool criado = AcrescentaLinha(arquivo, linha);
    // A write that worked clears any unusable mark on the day's file.
    m_inutilizaveis.remove(QFileInfo(arquivo).fileName());
    m_naoSincronizados.insert(arquivo);
    m_criadoNaoSincronizado = m_criadoNaoSincronizado || criado;
    if (mostra)
        mostra(linha);
}

void TLogArquivos::SincronizaLinhas() {
    // After one sync failure, every later call throws the same message without touching the disk.
    if (!m_falhaSincronia.isEmpty())
        throw EErro(m_falhaSincronia);
    QString atual;
    try {
        for (const QString& arquivo : std::as_const(m_naoSincronizados)) {
            // atual names whichever file or folder was being synced, so the message points at the
            // one that failed.
            atual = arquivo;
            TArquivo f = TArquivo::Abre(arquivo, TAbertura::Acrescenta);
            f.Sincroniza();
            f.Fecha();
        }
        atual = m_diretorioPrograma;
        if (m_criadoNaoSincronizado)
            SincronizaPasta(m_diretorioPrograma);
    } catch (const EErroGravacao& e) {
        m_falhaSincronia = QStringLiteral("Não foi possível gravar no disco o arquivo %1: %2")
                               .arg(QDir::toNativeSeparators(atual), e.Motivo());
        throw EErro(m_falhaSincronia);
    }
    // The pending set and the creation flag are cleared only after every file and the folder were
    // synced.
    m_naoSincronizados.clear();
    m_criadoNaoSincronizado = false;
}

namespace {
// A fueling line as a replay looks for it: date, time, nozzle, litres and
// the ID column.
QString ChaveLinha(const QString& data, const QString& hora, const QString& codBico,
                   const QString& litros, const QString& id) {
    return data + u'|' + hora + u'|' + codBico + u'|' + litros + u'|' + id;
}
}  // namespace

bool TLogArquivos::TemLinha(const QString& data, const QString& hora, const QString& codBico,
                            double litros, const QString& id, const QDate& desde) {
    // The key is formatted and trimmed like MontaLinhaLog's fields: 12.5 litres becomes "12.500",
    // and PreencheZeros pads the id to 3.
    const QString chave = ChaveLinha(data, hora, codBico.trimmed(),
                                     FormataNumero(QStringLiteral("######0.000"), litros).trimmed(),
                                     PreencheZeros(id, 3));
    const QDate hoje = m_relogio.Hoje();
    // The search runs from `desde` up to today, but never starts more than 62 days back; an
    // invalid `desde` searches only today's file.
    QDate dia = desde.isValid() ? std::max(desde, hoje.addDays(-62)) : hoje;
    for (; dia <= hoje; dia = dia.addDays(1)) {
        const QString nome = ArquivoDoDia(dia);
        const QFileInfo info(nome);
        // A link or a folder at the name holds none of this program's lines.
        if (!info.isFile() || info.isSymLink())
            continue;
        TChavesArquivo& c = m_chaves[nome];
        // The cached keys are reused while size and modification time are unchanged; any change
        // rereads the whole file.
        if (c.Tamanho != info.size() || c.Modificado != info.lastModified()) {
            QFile arquivo(nome);
            if (!arquivo.open(QIODevice::ReadOnly))
                throw EArquivoInutilizavel(info.fileName(), CausaFalhaArquivo(nome, EACCES));
            // The entry is reset before reading, so an earlier parse never mixes with the new one.
            c = TChavesArquivo{info.size(), info.lastModified(), {}};
            for (const QString& linha : DivideLinhas(De1252(arquivo.readAll()))) {
                const QStringList campos = linha.split(u' ', Qt::SkipEmptyParts);
                // Header and separator lines have fewer than 9 fields and are skipped; the id is
                // the second-to-last field, the channel the last.
                if (campos.size() >= 9)
                    c.Chaves.insert(ChaveLinha(campos[0], campos[1], campos[2], campos[3],
                                               campos[campos.size() - 2]));
            }
        }
        if (c.Chaves.contains(chave))
            return true;
    }
    return false;
}

namespace {
// " (n vezes desde hh:mm)": what a line that repeats the one before adds.
QString Repeticoes(int n, const QDateTime& desde) {
    // For example, n = 1 since 14:05 gives " (1 vez desde 14:05)", and n = 3 gives "vezes".
    return QStringLiteral(" (%1 %2 desde %3)")
        .arg(n)
        .arg(n == 1 ? QStringLiteral("vez") : QStringLiteral("vezes"),
             desde.time().toString(QStringLiteral("HH:mm")));
}
}  // namespace

QString TLogArquivos::Carimbo(const QDateTime& momento) const {
    const QDate dia = momento.date();
    // The separator comes from the format settings and the year keeps two digits: 2024 gives "24".
    const QChar sep = FormatSettings().DateSeparator;
    return QStringLiteral("%1%2%3%4%5")
               .arg(dia.day(), 2, 10, QLatin1Char('0'))
               .arg(sep)
               .arg(dia.month(), 2, 10, QLatin1Char('0'))
               .arg(sep)
               .arg(dia.year() % 100, 2, 10, QLatin1Char('0')) +
           QLatin1Char(' ') + TimeToStr(momento.time()) + QLatin1Char(' ');
}

void TLogArquivos::Roda() {
    const QString atual = ArquivoErros();
    // A limit of zero or less turns rotation off; otherwise it happens only once the current file
    // reaches the limit.
    if (m_limites.TamanhoMaximo <= 0 || QFileInfo(atual).size() < m_limites.TamanhoMaximo)
        return;
    // The oldest goes; each of the others moves one number up, and the
    // current one starts empty, whatever file on the way cannot be moved.
    try {
        RemoveArquivo(ArquivoErrosAntigo(m_limites.ArquivosAntigos));
    } catch (const EErroGravacao&) {
        // Written over in place below, or skipped.
    }
    // With ArquivosAntigos = 3: .3 is removed, .2 moves to .3, .1 to .2, and the current file to
    // .1.
    for (int n = m_limites.ArquivosAntigos - 1; n >= 1; --n)
        Desloca(ArquivoErrosAntigo(n), ArquivoErrosAntigo(n + 1));
    // With no older copies kept, the empty target makes Desloca only remove or empty the current
    // file.
    Desloca(atual, m_limites.ArquivosAntigos >= 1 ? ArquivoErrosAntigo(1) : QString());
}

void TLogArquivos::Desloca(const QString& de, const QString& para) {
    // A folder or link at the name is never moved, copied or removed.
    if (!QFileInfo(de).isFile() || QFileInfo(de).isSymLink())
        return;
    if (!para.isEmpty()) {
        try {
            RenomeiaArquivo(de, para, TSubstituicao::Substitui);
            return;
        } catch (const EErroGravacao&) {
            // Another account's file under the sticky bit: only its content
            // can move. A `para` that takes nothing (a folder of that name)
            // costs the older lines, never the rotation.
        }
        // A file this account cannot empty keeps its lines where they are:
        // copied on, they would be copied again at every line.
        if (!QFileInfo(de).isWritable())
            return;
        try {
            QFile origem(de);
            if (origem.open(QIODevice::ReadOnly))
                ReescreveNoLugar(para, origem.readAll());
        } catch (const EErroGravacao&) {
        }
    }
    // Whether or not the lines were moved, the source is removed, or emptied in place when it
    // cannot be removed.
    try {
        RemoveArquivo(de);
    } catch (const EErroGravacao&) {
        try {
            EsvaziaNoLugar(de);
        } catch (const EErroGravacao&) {
            // Not this account's to change at all: the line that follows
            // says so.
        }
    }
}

void TLogArquivos::FalhaArquivo(const QString& nome, const QString& causa) noexcept {
    try {
        // The name is marked unusable before the check below, so the mark holds even when the
        // report is skipped.
        m_inutilizaveis.insert(nome);
        const QDateTime agora = m_relogio.Agora();
        const auto contada = m_falhaContada.constFind(nome);
        // The same name is reported again only after RepeteFalhaArquivoMs; qAbs keeps a clock set
        // back from silencing it.
        if (contada != m_falhaContada.cend() && contada->isValid() &&
            qAbs(contada->msecsTo(agora)) < m_limites.RepeteFalhaArquivoMs)
            return;
        m_falhaContada.insert(nome, agora);
        const QString texto = TextoArquivoInutilizavel(nome, causa);
        try {
            // Going through GravaLogErro, the report gets its timestamp and repetition folding;
            // when even that fails, stderr is what is left.
            GravaLogErro(texto);
        } catch (...) {
            std::fprintf(stderr, "%s\n", texto.toLocal8Bit().constData());
        }
    } catch (...) {
    }
}

void TLogArquivos::ArquivoVoltou(const QString& nome) {
    m_inutilizaveis.remove(nome);
}

void TLogArquivos::EscreveErro(const QString& linha) {
    // Rotation is checked before every line, so the current file's size is measured before each
    // write.
    Roda();
    const QString nome = QFileInfo(ArquivoErros()).fileName();
    try {
        AcrescentaLinha(ArquivoErros(), linha);
    } catch (const EArquivoInutilizavel& e) {
        // Nowhere else to write it: the tray shows it, stderr says it once.
        // Never the failure of what was being told (a fueling's storing).
        if (!m_inutilizaveis.contains(nome)) {
            m_inutilizaveis.insert(nome);
            std::fprintf(stderr, "%s\n", e.Mensagem().toLocal8Bit().constData());
        }
        // The line itself goes to stderr every time the error log cannot take it.
        std::fprintf(stderr, "%s\n", linha.toLocal8Bit().constData());
        return;
    }
    m_inutilizaveis.remove(nome);
}

void TLogArquivos::GravaLogErro(const QString& texto) {
    Espera(m_ocupadoErro);
    m_ocupadoErro = true;
    const auto libera = qScopeGuard([this] { m_ocupadoErro = false; });
    const QDateTime agora = m_relogio.Agora();
    // An empty text never counts as a repetition of the one before.
    if (texto == m_ultimoErro && !m_ultimoErro.isEmpty()) {
        ++m_repeticoes;
        m_ultimaVez = agora;
        // Still going on: told every so often, not only when it stops.
        if (m_desde.msecsTo(agora) < m_limites.ResumoRepeticaoMs)
            return;
        EscreveErro(Carimbo(agora) + texto + Repeticoes(m_repeticoes, m_desde));
        m_repeticoes = 0;
        m_desde = agora;
        return;
    }
    // A different text first writes the pending count, stamped with the last repeat's time, then
    // itself.
    FechaRepeticao();
    EscreveErro(Carimbo(agora) + texto);
    m_ultimoErro = texto;
    // m_desde starts the window that the summary interval and Repeticoes measure from.
    m_desde = agora;
}

void TLogArquivos::FechaRepeticao() noexcept {
    if (m_repeticoes == 0)
        return;
    try {
        EscreveErro(Carimbo(m_ultimaVez) + m_ultimoErro + Repeticoes(m_repeticoes, m_desde));
    } catch (...) {
        // The count is lost, not the program.
    }
    // The count is reset even when its line could not be written, so it is never written twice.
    m_repeticoes = 0;
}

// CR, LF and CRLF each end a line; empty lines in between are kept, a final newline adds no empty
// line, and "a\r\n\r\nb" gives "a", "" and "b".
QStringList DivideLinhas(const QString& texto) {
    QStringList linhas;
    QString atual;
    for (qsizetype i = 0; i < texto.size(); ++i) {
        const QChar c = texto[i];
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            linhas.append(atual);
            atual.clear();
            if (c == QLatin1Char('\r') && i + 1 < texto.size() && texto[i + 1] == QLatin1Char('\n'))
                ++i;
        } else {
            atual.append(c);
        }
    }
    if (!atual.isEmpty())
        linhas.append(atual);
    return linhas;
}

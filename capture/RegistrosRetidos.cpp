/*
 * Reads, describes, rewrites and retries a text file of fueling records held back from storage,
 * one record per line. LeRegistrosRetidos parses each line into a TRegistroRetido. A line it
 * cannot read is kept, with Defeito set, instead of being dropped. LinhaRegistroRetido builds the
 * same line format back and returns an unreadable line byte for byte, so a rewrite preserves it.
 * GravaRegistrosRetidos reads the file and passes each readable record to captura. It rewrites the
 * file with the records still held only when a record left or got a new reason.
 */
#include "capture/RegistrosRetidos.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFile>

#include "base/ArquivoInteiro.h"
#include "base/Erro.h"
#include "base/Utilitarios.h"
#include "base/Win1252.h"
#include "capture/DadosAbastecimento.h"
#include "capture/Estacao.h"
#include "capture/ProcessaAbastecimento.h"
#include "data/Conexao.h"
#include "data/ErroBanco.h"

namespace {

// The nozzle shows as the concentrator code followed by the address in parentheses, or as the
// quoted address alone when the code is empty. Litres are formatted with three decimals and the
// amount with two.
QString Descreve(const TAbastecimentoLido& a) {
    const QString codigo =
        a.CodigoConcentrador.isEmpty()
            ? QStringLiteral("'") + a.Endereco + QStringLiteral("'")
            : a.CodigoConcentrador + QStringLiteral(" (") + a.Endereco + QStringLiteral(")");
    return a.Data + QLatin1Char(' ') + a.Hora + QStringLiteral("  bico ") + codigo +
           QStringLiteral("  ") + FormataNumero(QStringLiteral("0.000"), a.Litros) +
           QStringLiteral(" litros  valor ") + FormataNumero(QStringLiteral("0.00"), a.Valor);
}

// Replaces the capture's own reason when Armazena reports SemAbastecimento.
const QString kSemAbastecimento =
    QStringLiteral("O registro não traz abastecimento (volume ou preço zero)");

}  // namespace

// A file that does not exist yields an empty vector and no error. A file that exists but cannot be
// opened raises EErro with Qt's error text.
std::vector<TRegistroRetido> LeRegistrosRetidos(const QString& caminho) {
    std::vector<TRegistroRetido> registros;
    QFile arquivo(caminho);
    if (!arquivo.exists())
        return registros;
    if (!arquivo.open(QIODevice::ReadOnly))
        throw EErro(QStringLiteral("Não foi possível ler o arquivo ") + caminho +
                    QStringLiteral(": ") + arquivo.errorString());
    // Splitting on '\n' alone leaves a '\r' on each line of a CRLF file, which the loop strips
    // first.
    const QList<QByteArray> linhas = arquivo.readAll().split('\n');
    for (QByteArray linha : linhas) {
        if (linha.endsWith('\r'))
            linha.chop(1);
        // Blank or whitespace-only lines are skipped, so a rewrite drops them.
        if (linha.trimmed().isEmpty())
            continue;
        TRegistroRetido r;
        // The raw line is stored so an unreadable record can be written back unchanged.
        r.Linha = linha;
        // The reason may contain blanks. Only the first four parts are fields, and the reason is
        // cut from the raw line further down.
        const QList<QByteArray> partes = linha.split(' ');
        // Fewer than four parts cannot be decoded. The line is still kept with its Defeito rather
        // than lost.
        if (partes.size() < 4) {
            r.Defeito = QStringLiteral("linha incompleta");
            registros.push_back(std::move(r));
            continue;
        }
        r.LidoEm = QString::fromLatin1(partes[0] + ' ' + partes[1]);
        const auto forma = FormaDaLetra(partes[2]);
        // An unknown letter still leaves Forma at Padrao so the field is defined. Defeito marks
        // the line below.
        r.Forma = forma.value_or(TFormaRegistro::Padrao);
        r.Bytes = QByteArray::fromHex(partes[3]);
        // The reason starts after the four fields and their four single-blank separators. For
        // example, parts of 10, 8, 1 and 288 characters put it at offset 311. A line with exactly
        // four parts gets an empty Motivo.
        const qsizetype inicioMotivo =
            partes[0].size() + partes[1].size() + partes[2].size() + partes[3].size() + 4;
        r.Motivo = De1252(linha.mid(inicioMotivo));
        const auto tamanho = qsizetype(TamanhoRegistro(r.Forma));
        // An unknown form takes precedence over a size mismatch. The byte count is compared only
        // when the form is known.
        if (!forma)
            r.Defeito = QStringLiteral("tipo de registro desconhecido");
        else if (r.Bytes.size() != tamanho)
            r.Defeito = QStringLiteral("registro de %1 bytes, esperados %2")
                            .arg(r.Bytes.size())
                            .arg(tamanho);
        registros.push_back(std::move(r));
    }
    return registros;
}

// A defective line is not decoded; only its Defeito is shown. The reason is appended in both
// cases.
QString DescreveRegistroRetido(const TRegistroRetido& registro) {
    QString texto;
    if (!registro.Defeito.isEmpty())
        texto = QStringLiteral("linha ilegível (") + registro.Defeito + QStringLiteral(")");
    else
        texto = Descreve(TAbastecimentoLido::De(registro.Bytes, registro.Forma));
    return texto + QStringLiteral("  motivo: ") + registro.Motivo;
}

QByteArray LinhaRegistroRetido(const QString& lidoEm, TFormaRegistro forma, const QByteArray& bytes,
                               const QString& motivo) {
    QString texto = motivo;
    // Line breaks in the reason become blanks. Otherwise the record would span several lines and
    // read back as broken ones.
    texto.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    // The hex is uppercase and the reason is encoded to Windows-1252, which De1252 reverses on
    // reading.
    return lidoEm.toLatin1() + ' ' + LetraForma(forma) + ' ' + bytes.toHex().toUpper() + ' ' +
           Para1252(texto);
}

QByteArray LinhaRegistroRetido(const TRegistroRetido& registro) {
    // Returning the stored raw line means a rewrite neither alters nor loses a line that could not
    // be parsed.
    if (!registro.Defeito.isEmpty())
        return registro.Linha;
    return LinhaRegistroRetido(registro.LidoEm, registro.Forma, registro.Bytes, registro.Motivo);
}

void ReescreveRegistrosRetidos(const QString& caminho,
                               const std::vector<TRegistroRetido>& registros) {
    QByteArray conteudo;
    // Every line is ended with CRLF. With no records, the content is empty.
    for (const TRegistroRetido& r : registros)
        conteudo += LinhaRegistroRetido(r) + "\r\n";
    GravaArquivoInteiro(caminho, conteudo, TSubstituicao::Substitui, true);
}

TResultadoRetidos GravaRegistrosRetidos(const QString& caminho, TCapturaAbastecimento& captura,
                                        TEstacao& estacao,
                                        const std::function<void(const QString&)>& relata) {
    TResultadoRetidos resultado;
    // Any read error is raised here, before any record is tried or the file is touched.
    std::vector<TRegistroRetido> registros = LeRegistrosRetidos(caminho);
    // Collects, in file order, the records to write back. A record that is stored or found already
    // stored is left out.
    std::vector<TRegistroRetido> ficam;
    // Set only when a record leaves or gets a new reason. A run that only hits a lost connection
    // leaves the file untouched.
    bool mudou = false;
    // Each record as it was read: a FID record with its tag, a standard one
    // without (storing looks at the record's form too).
    estacao.DefineUsaFid(true);
    // Reported here, one line per record, never in a box each: Armazena
    // shows nothing.
    for (TRegistroRetido& r : registros) {
        // After an interruption, the remaining records are kept as they were, untried and
        // unreported. A defective line is kept and reported every time.
        if (resultado.Interrompido || !r.Defeito.isEmpty()) {
            if (!r.Defeito.isEmpty())
                relata(QStringLiteral("Continua retido: ") + DescreveRegistroRetido(r));
            ++resultado.Retidos;
            ficam.push_back(std::move(r));
            continue;
        }
        const TAbastecimentoLido abastecimento = TAbastecimentoLido::De(r.Bytes, r.Forma);
        try {
            // A record whose row already exists is dropped from the file and not stored again.
            if (captura.JaGravado(abastecimento)) {
                ++resultado.JaGravados;
                mudou = true;
                relata(QStringLiteral("Já estava no banco, retirado: ") +
                       DescreveRegistroRetido(r));
                continue;
            }
        } catch (const std::exception& e) {
            // A lost connection stops the run and keeps this record untried. Any other exception
            // falls through, and Armazena reports what is wrong.
            if (ConexaoCaiu(e, estacao.CnVarmeno())) {
                resultado.Interrompido = true;
                ++resultado.Retidos;
                ficam.push_back(std::move(r));
                continue;
            }
            // Any other refusal: storing it says what is wrong.
        }

        // What the journal would decide is not asked here: a kept record is
        // stored, or it stays with its new reason, or the link went.
        const TResultadoCaptura gravacao = captura.Armazena(abastecimento);
        // A stored record is not added to ficam, so the rewrite removes it.
        if (gravacao.Desfecho == TDesfechoCaptura::Gravado) {
            ++resultado.Gravados;
            mudou = true;
            relata(QStringLiteral("Gravado: ") + DescreveRegistroRetido(r));
            continue;
        }
        ++resultado.Retidos;
        // A lost connection keeps the old reason and does not set mudou. This record and the rest
        // stay exactly as read.
        if (gravacao.Desfecho == TDesfechoCaptura::SemConexao) {
            resultado.Interrompido = true;
            ficam.push_back(std::move(r));
            continue;
        }
        // Any other outcome replaces the reason and forces a rewrite.
        r.Motivo = gravacao.Desfecho == TDesfechoCaptura::SemAbastecimento ? kSemAbastecimento
                                                                           : gravacao.Motivo;
        mudou = true;
        relata(QStringLiteral("Continua retido: ") + DescreveRegistroRetido(r));
        ficam.push_back(std::move(r));
    }
    if (mudou)
        ReescreveRegistrosRetidos(caminho, ficam);
    return resultado;
}

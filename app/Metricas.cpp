/*
 * Renders a TMetricas snapshot as Prometheus exposition text and writes it to a file.
 * TextoMetricas drives TTexto in a fixed order of families. Each Familia call appends the HELP and
 * TYPE lines and remembers the metric name, and the Amostra calls after it write sample lines
 * under that name. GravaArquivoMetricas first replaces the file whole. Only when that fails with
 * an error ErroDeArquivoInutilizavel accepts does it fall back to rewriting the existing file in
 * place.
 */
#include "app/Metricas.h"

#include <algorithm>

#include "base/ArquivoInteiro.h"
#include "base/Erro.h"

namespace {

// Label values escape the backslash, the double quote and the line feed;
// help texts the backslash and the line feed.
QByteArray Escapa(const QString& texto, bool rotulo) {
    // Works byte by byte on the UTF-8 form. Multi-byte sequences never contain these ASCII bytes,
    // so accented text passes unchanged. For example, a"b becomes a\"b as a label value but stays
    // a"b in help text.
    QByteArray r;
    for (const char c : texto.toUtf8()) {
        if (c == '\\')
            r += "\\\\";
        else if (c == '\n')
            r += "\\n";
        else if (c == '"' && rotulo)
            r += "\\\"";
        else
            r += c;
    }
    return r;
}

// An absent or invalid moment gives "0". Otherwise milliseconds become seconds with three
// decimals, so 1500 ms gives "1.500".
QByteArray Segundos(const std::optional<QDateTime>& momento) {
    if (!momento || !momento->isValid())
        return "0";
    return QByteArray::number(double(momento->toMSecsSinceEpoch()) / 1000.0, 'f', 3);
}

// Accumulates the whole text in one buffer. Familia must come before its Amostra calls: until then
// m_nome is empty and a sample line would start without a metric name.
class TTexto {
  public:
    // One metric family: its HELP and TYPE lines, then its samples.
    TTexto& Familia(const char* nome, const char* tipo, const char* ajuda) {
        m_texto += QByteArray("# HELP ") + nome + ' ' + Escapa(QString::fromUtf8(ajuda), false) +
                   '\n' + "# TYPE " + nome + ' ' + tipo + '\n';
        // Kept for every sample line until the next Familia call.
        m_nome = nome;
        return *this;
    }
    TTexto& Amostra(const QByteArray& valor, const QByteArray& rotulos = QByteArray()) {
        // With no labels the line is just the name, a space and the value, such as "comunicador_up
        // 1". Otherwise the labels go in braces after the name.
        m_texto +=
            m_nome + (rotulos.isEmpty() ? QByteArray() : '{' + rotulos + '}') + ' ' + valor + '\n';
        return *this;
    }
    TTexto& Amostra(quint64 valor) { return Amostra(QByteArray::number(valor)); }
    const QByteArray& Texto() const { return m_texto; }

  private:
    QByteArray m_texto;
    QByteArray m_nome;
};

// Builds name="value" with label escaping, so Rotulo("bico", "B1") gives bico="B1".
QByteArray Rotulo(const char* nome, const QString& valor) {
    return QByteArray(nome) + "=\"" + Escapa(valor, true) + '"';
}

}  // namespace

// Every family gets its HELP and TYPE lines even when it has no samples, so an empty Bicos still
// leaves the comunicador_bico_status header in the text.
QByteArray TextoMetricas(const TMetricas& m, const QDateTime& agora) {
    TTexto t;
    t.Familia("comunicador_up", "gauge",
              "1 enquanto o comunicador está rodando; 0 no arquivo que ele deixa ao sair.")
        .Amostra(m.Rodando ? 1 : 0);
    t.Familia("comunicador_versao_info", "gauge", "Versão do programa, no rótulo versao.")
        .Amostra("1", Rotulo("versao", m.Versao));
    t.Familia("comunicador_inicio_segundos", "gauge",
              "Quando o programa começou, em segundos desde 1970 (UTC).")
        .Amostra(Segundos(m.Inicio));
    t.Familia("comunicador_ultima_leitura_segundos", "gauge",
              "Última vez que o concentrador respondeu a uma leitura de abastecimento "
              "(segundos desde 1970; 0 se nunca).")
        .Amostra(Segundos(m.UltimaLeitura));
    t.Familia("comunicador_ultimo_abastecimento_gravado_segundos", "gauge",
              "Quando o último abastecimento foi gravado em MvAbast (segundos desde 1970; 0 se "
              "nenhum desde o início).")
        .Amostra(Segundos(m.UltimoGravado));
    t.Familia("comunicador_abastecimentos_gravados_total", "counter",
              "Abastecimentos gravados em MvAbast desde o início.")
        .Amostra(m.Gravados);
    t.Familia("comunicador_abastecimentos_retidos_total", "counter",
              "Abastecimentos guardados em AbastecimentosRetidos desde o início.")
        .Amostra(m.Retidos);
    t.Familia("comunicador_abastecimentos_descartados_total", "counter",
              "Registros descartados desde o início (sem volume ou sem preço).")
        .Amostra(m.Descartados);
    t.Familia("comunicador_diario_pendentes", "gauge",
              "Abastecimentos no diário AbastecimentosPendentes, lidos e ainda não gravados.")
        .Amostra(quint64(std::max(0, m.PendentesDiario)));
    // Whole seconds from the oldest pending entry to agora. An entry at 10:00:00 with agora at
    // 10:02:30 gives 150. A negative age, from a clock set back, and an absent or invalid moment
    // both give 0.
    const qint64 idade = m.PendenteMaisAntigo && m.PendenteMaisAntigo->isValid()
                             ? std::max<qint64>(0, m.PendenteMaisAntigo->secsTo(agora))
                             : 0;
    t.Familia("comunicador_diario_idade_mais_antigo_segundos", "gauge",
              "Há quantos segundos o abastecimento mais antigo do diário espera (0 se nenhum).")
        .Amostra(QByteArray::number(idade));
    t.Familia("comunicador_retidos_arquivo", "gauge",
              "Registros em AbastecimentosRetidos esperando o responsável.")
        .Amostra(quint64(std::max(0, m.RetidosArquivo)));
    t.Familia("comunicador_banco_acessivel", "gauge", "1 quando o banco de dados responde.")
        .Amostra(m.BancoAcessivel ? 1 : 0);
    t.Familia("comunicador_banco_quedas_total", "counter",
              "Vezes que o banco de dados ficou inacessível desde o início.")
        .Amostra(m.QuedasBanco);
    t.Familia("comunicador_banco_ultima_queda_segundos", "gauge",
              "Quando o banco ficou inacessível pela última vez (segundos desde 1970; 0 se "
              "nunca desde o início).")
        .Amostra(Segundos(m.UltimaQuedaBanco));
    t.Familia("comunicador_porta_serial_aberta", "gauge",
              "1 quando a porta serial do concentrador está aberta.")
        .Amostra(m.PortaAberta ? 1 : 0);
    // The samples follow in the loop, one per nozzle. Each has the value 1 and carries its
    // situation letter in the status label.
    t.Familia("comunicador_bico_status", "gauge",
              "Letra de situação de cada bico, no rótulo status (1 por bico).");
    for (const TMetricas::TBico& b : m.Bicos)
        t.Amostra("1", Rotulo("bico", b.CodBico) + ',' + Rotulo("concentrador", b.CodConcentrador) +
                           ',' + Rotulo("status", QString(b.Letra)));
    t.Familia("comunicador_continuidade_lacunas_total", "counter",
              "Lacunas na numeração dos registros do concentrador desde o início.")
        .Amostra(m.LacunasContinuidade);
    t.Familia("comunicador_encerrante_divergencias_total", "counter",
              "Abastecimentos cujo encerrante inicial não segue o final do anterior, desde o "
              "início.")
        .Amostra(m.DivergenciasEncerrante);
    return t.Texto();
}

void GravaArquivoMetricas(const QString& caminho, const QByteArray& texto) {
    try {
        // Replacement is tried first. Success returns at once, so the in-place path below runs
        // only after a failure.
        GravaArquivoInteiro(caminho, texto, TSubstituicao::Substitui, false);
        return;
    } catch (const EErroGravacao& e) {
        // Only errors this check accepts reach the in-place rewrite. Any other failure becomes an
        // EErro naming the path and the system's reason.
        if (!ErroDeArquivoInutilizavel(e.Erro()))
            throw EErro(QStringLiteral("Não foi possível gravar o arquivo de métricas %1: %2")
                            .arg(caminho, e.Motivo()));
    }
    // Another account's file, which the folder's sticky bit lets only its
    // owner replace: written over in place. A reader may meet it half
    // written for an instant; the next minute's writing mends that.
    try {
        // A failure here is reported as an unusable file, with the cause CausaFalhaArquivo
        // derives.
        ReescreveNoLugar(caminho, texto);
    } catch (const EErroGravacao& e) {
        // Named whole: the file may be set anywhere (ARQUIVO_METRICAS).
        throw EArquivoInutilizavel(caminho, CausaFalhaArquivo(caminho, e.Erro()));
    }
}

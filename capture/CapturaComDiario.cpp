#include "capture/CapturaComDiario.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <vector>

#include "base/Dialogos.h"
#include "base/Erro.h"
#include "base/RegistroLog.h"
#include "capture/Estacao.h"
#include "data/Conexao.h"

TCapturaComDiario::TCapturaComDiario(TCapturaAbastecimento::TAmbiente ambiente,
                                     const QString& diretorio, const TRelogio& relogio)
    : m_conexao(ambiente.Estacao.CnVarmeno()),
      m_log(ambiente.Log),
      m_dialogos(ambiente.Dialogos),
      m_restaura(ambiente.RestoreMainWindow),
      m_captura(std::move(ambiente)),
      m_diario(diretorio, m_log, relogio) {}

void TCapturaComDiario::ProcessaAbastecimento(const TAbastecimento& registro) {
    Novo(BytesDe(registro), TFormaRegistro::Padrao);
}

void TCapturaComDiario::ProcessaAbastecimentoFID(const TAbastecimentoFid& registro) {
    Novo(BytesDe(registro), TFormaRegistro::Fid);
}

void TCapturaComDiario::CarregaPendentes() {
    m_diario.Carrega();
    m_controle.clear();
}

bool TCapturaComDiario::DiscoDisponivel() {
    const bool cabe = m_diario.CabeRegistro();
    if (cabe == !m_semDisco)
        return cabe;
    m_semDisco = !cabe;
    // One line when it starts and one when it ends, where the error log can
    // still be written; never a box each cycle.
    try {
        m_log.GravaLogErro(
            cabe
                ? QStringLiteral("Há espaço de novo para o arquivo ") +
                      TDiarioAbastecimentos::NomeArquivo() +
                      QStringLiteral(": a leitura dos abastecimentos foi retomada")
                : QStringLiteral("Sem espaço em disco ou sem permissão de gravação para o "
                                 "arquivo ") +
                      TDiarioAbastecimentos::NomeArquivo() +
                      QStringLiteral(": os abastecimentos ficam no concentrador até haver espaço"));
    } catch (...) {
    }
    return cabe;
}

bool TCapturaComDiario::RetomaPendentes() {
    m_esperouBloqueio = false;
    std::vector<std::int64_t> numeros;
    for (const TDiarioAbastecimentos::Entrada& e : m_diario.Pendentes())
        numeros.push_back(e.Numero);
    for (std::int64_t numero : numeros) {
        if (!Tenta(numero, false))
            return false;
    }
    return true;
}

void TCapturaComDiario::Novo(const QByteArray& bytes, TFormaRegistro forma) {
    Avisa(m_captura.Observadores(), [](TObservadorCaptura& o) { o.Lido(); });
    if (bytes.isEmpty() || bytes.at(0) == 0)
        return;  // no fueling this cycle
    std::int64_t numero = 0;
    try {
        numero = m_diario.Registra(bytes, forma);
    } catch (const std::exception& e) {
        // The fueling is no longer in the concentrator and not on disk here:
        // say so with its bytes, and still try to store it.
        const QString motivo = MensagemDe(e);
        try {
            m_log.GravaLogErro(QStringLiteral("Abastecimento não registrado em ") +
                               TDiarioAbastecimentos::NomeArquivo() + QStringLiteral(": ") +
                               motivo + QStringLiteral(" Registro: ") +
                               QString::fromLatin1(bytes.toHex().toUpper()));
        } catch (...) {
            // The box below still tells the operator.
        }
        if (m_restaura)
            m_restaura();
        m_dialogos.Erro(TextoErroLeitura(motivo));
        m_captura.DefineSilencioso(false);
        ComRegistro(bytes, forma, [this](const auto& r) { Entrega(m_captura, r); });
        return;
    }
    Tenta(numero, true);
}

bool TCapturaComDiario::Tenta(std::int64_t numero, bool primeira) {
    const TDiarioAbastecimentos::Entrada* e = m_diario.Procura(numero);
    if (!e)
        return true;
    // Copies: the entry goes away as it is cleared.
    const QByteArray bytes = e->Bytes;
    const TFormaRegistro forma = e->Forma;
    try {
        return TentaRegistro(numero, bytes, forma, primeira);
    } catch (const std::exception& erro) {
        // A journal file that cannot be written: whatever is still pending
        // is tried again.
        try {
            m_log.GravaLogErro(MensagemDe(erro));
        } catch (...) {
        }
    }
    return m_diario.Procura(numero) == nullptr;
}

bool TCapturaComDiario::TentaRegistro(std::int64_t numero, const QByteArray& bytes,
                                      TFormaRegistro forma, bool primeira) {
    const auto tamanho = qsizetype(TamanhoRegistro(forma));
    if (bytes.size() != tamanho) {
        Retem(numero,
              QStringLiteral("Registro de %1 bytes, esperados %2").arg(bytes.size()).arg(tamanho));
        return true;
    }
    if (!primeira) {
        // Committed by an earlier attempt whose clearing never reached the
        // file (a crash in between): it must not be stored twice.
        try {
            if (ComRegistro(bytes, forma,
                            [this](const auto& r) { return m_captura.JaGravado(r); })) {
                Conclui(numero);
                return true;
            }
        } catch (const std::exception&) {
            if (!m_conexao.Connected())
                return false;  // waits for the reconnect
            // Any other refusal: storing it reports what is wrong.
        }
    }

    TControle& controle = m_controle[numero];
    m_captura.DefineSilencioso(controle.Reportado);
    ComRegistro(bytes, forma, [this](const auto& r) { Entrega(m_captura, r); });
    switch (m_captura.Desfecho()) {
        case TDesfechoCaptura::SemAbastecimento:
        case TDesfechoCaptura::Gravado:
            Conclui(numero);
            return true;
        case TDesfechoCaptura::BicoDesconhecido:
        case TDesfechoCaptura::GravadoSemLinha:
            // Reported as always; kept so that its money is not lost, and
            // never stored again (that would repeat the log line and the
            // sequence increment).
            Retem(numero, m_captura.MotivoFalha());
            return true;
        case TDesfechoCaptura::SemConexao:
        case TDesfechoCaptura::Bloqueado:
            m_esperouBloqueio = m_captura.Desfecho() == TDesfechoCaptura::Bloqueado;
            return false;
        case TDesfechoCaptura::SemEstrutura:
            // Not the fueling's fault and not counted against it: it waits in
            // the journal, and the next ones in the concentrator, until the
            // structure is put back. Told once, in a box and a line.
            if (!controle.Reportado) {
                controle.Reportado = true;
                m_log.GravaLogErro(QStringLiteral("Abastecimento aguardando no arquivo ") +
                                   TDiarioAbastecimentos::NomeArquivo() + QStringLiteral(": ") +
                                   m_captura.MotivoFalha());
            }
            return false;
        case TDesfechoCaptura::Falhou:
            break;
    }
    controle.Reportado = true;
    ++controle.Tentativas;
    QString motivo = ComRegistro(bytes, forma, [](const auto& r) { return DefeitoPermanente(r); });
    if (motivo.isEmpty()) {
        if (controle.Tentativas < TentativasMaximas)
            return false;
        motivo = m_captura.MotivoFalha();
    }
    Retem(numero, motivo);
    m_log.GravaLogErro(QStringLiteral("Abastecimento guardado em ") +
                       TDiarioAbastecimentos::NomeArquivoRetidos() + QStringLiteral(": ") + motivo);
    return true;
}

void TCapturaComDiario::Conclui(std::int64_t numero) {
    m_controle.erase(numero);
    m_diario.Conclui(numero);
}

void TCapturaComDiario::Retem(std::int64_t numero, const QString& motivo) {
    m_diario.Retem(numero, motivo);
    m_controle.erase(numero);
    Avisa(m_captura.Observadores(), [](TObservadorCaptura& o) { o.Retido(); });
}

bool TCapturaComDiario::TemRetidos() const {
    return QuantosRetidos() > 0;
}

QDateTime TCapturaComDiario::PendenteMaisAntigo() const {
    QDateTime antigo;
    for (const TDiarioAbastecimentos::Entrada& e : m_diario.Pendentes()) {
        if (e.Lido.isValid() && (!antigo.isValid() || e.Lido < antigo))
            antigo = e.Lido;
    }
    return antigo;
}

int TCapturaComDiario::QuantosRetidos() const {
    const QFileInfo info(m_diario.Caminho(TDiarioAbastecimentos::NomeArquivoRetidos()));
    const qint64 tamanho = info.exists() ? info.size() : 0;
    const QDateTime modificado = info.exists() ? info.lastModified() : QDateTime();
    TContagemRetidos& c = m_contagemRetidos;
    if (tamanho == c.Tamanho && modificado == c.Modificado)
        return c.Registros;
    c = TContagemRetidos{tamanho, modificado, 0};
    QFile arquivo(info.filePath());
    if (tamanho > 0 && arquivo.open(QIODevice::ReadOnly)) {
        // One record a line; a last line without its line end counts too.
        const QByteArray texto = arquivo.readAll();
        c.Registros = int(std::count(texto.cbegin(), texto.cend(), '\n'));
        if (!texto.isEmpty() && !texto.endsWith('\n'))
            ++c.Registros;
    }
    return c.Registros;
}

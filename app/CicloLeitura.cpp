#include "app/CicloLeitura.h"

#include <QAbstractEventDispatcher>
#include <QScopeGuard>

#include "app/SaudeBanco.h"
#include "base/Erro.h"
#include "base/RegistroLog.h"
#include "base/Relogio.h"
#include "capture/AvisosCaptura.h"
#include "capture/Captura.h"
#include "capture/Estacao.h"
#include "concentrator/ClassConcentrador.h"
#include "concentrator/PublicacaoStatus.h"
#include "data/Conexao.h"
#include "data/Transacao.h"

QString TCicloLeitura::TextoStatusInicial() {
    return QStringLiteral(" Procurando Abastecimentos");
}

QString TCicloLeitura::TextoStatusBancoInacessivel() {
    return QStringLiteral(" Banco de dados inacessível");
}

TCicloLeitura::TCicloLeitura(TAmbienteCiclo ambiente, QObject* dono)
    : QObject(dono), m_ambiente(std::move(ambiente)), m_textoStatus(TextoStatusInicial()) {
    m_leConcentrador.setObjectName(QStringLiteral("LeConcentrador"));
    m_leConcentrador.setSingleShot(true);
    m_leConcentrador.setInterval(IntervaloMs);
    connect(&m_leConcentrador, &QTimer::timeout, this, &TCicloLeitura::DisparoLeConcentrador);
#ifndef QT_NO_DEBUG
    // The thread about to wait for events while a cycle runs means an event
    // loop (a screen's exec(), a modal box) was started inside the cycle:
    // it would hold polling and the keep-alive until someone answered it.
    if (const QAbstractEventDispatcher* eventos = QAbstractEventDispatcher::instance()) {
        connect(eventos, &QAbstractEventDispatcher::aboutToBlock, this, [this] {
            Q_ASSERT_X(!m_ciclo.EmAndamento(), "TCicloLeitura",
                       "um laço de eventos começou dentro do ciclo de leitura");
        });
    }
#endif
}

TCicloLeitura::~TCicloLeitura() = default;

void TCicloLeitura::Liga() {
    m_desligado = false;
    m_leConcentrador.start();
}

void TCicloLeitura::Desliga() {
    m_desligado = true;
    m_leConcentrador.stop();
}

void TCicloLeitura::DefineCaptura(std::unique_ptr<TCaptura> captura) {
    m_captura = std::move(captura);
}

void TCicloLeitura::DefinePublicacaoStatus(std::unique_ptr<TPublicacaoStatus> publicacao) {
    m_publicacao = std::move(publicacao);
}

void TCicloLeitura::ProcessaEventos() {
    m_ambiente.ProcessaEventos();
}

void TCicloLeitura::DisparoLeConcentrador() {
    try {
        LeConcentradorTimer();
    } catch (const std::exception& e) {
        if (m_ambiente.ReportaErro)
            m_ambiente.ReportaErro(MensagemDe(e));
        else
            m_ambiente.Log.GravaLogErro(MensagemDe(e));
    }
}

void TCicloLeitura::LeConcentradorTimer() {
    m_leConcentrador.stop();
    m_ciclo.Inicia();
    bool leuAbastecimento = false;
    const auto fimDoCiclo = qScopeGuard([this, &leuAbastecimento] {
        m_recuperando = leuAbastecimento;
        const int proximo = m_recuperando ? 0 : IntervaloMs;
        auto pendentes = m_ciclo.Termina();
        Publica();
        if (pendentes.empty()) {
            m_leConcentrador.start(proximo);
            return;
        }
        // What waited for this cycle (a close, a toolbar action) runs before
        // the next one starts, also while a backlog restarts the cycle at
        // once: the call that runs it starts the timer first, so a screen it
        // opens still has polling behind it.
        QTimer::singleShot(0, this, [this, proximo, pendentes = std::move(pendentes)] {
            if (!m_desligado)
                m_leConcentrador.start(proximo);
            for (const auto& acao : pendentes)
                acao();
        });
    });

    TConexao& conexao = m_ambiente.Estacao.CnVarmeno();
    // An operator screen's unit of work is open on the connection: the
    // fueling waits in the concentrator, so this cycle never commits or
    // rolls back the screen's work.
    const bool telaComTransacao = conexao.UnidadeDeTelaAberta();
    if (!telaComTransacao && conexao.InTransaction()) {
        // A unit of work nobody owns any more (one cut by a lost link whose
        // owner is gone): joined, it would keep the cycle's work uncommitted.
        try {
            DesfazTransacao(conexao);
        } catch (...) {
            // The transaction has ended whatever the server answered.
        }
    }
    TConcentrador* concentrador = m_ambiente.Concentrador.get();
    const bool leConcentrador = !telaComTransacao && concentrador && m_captura;

    // Without the database nothing is read and nothing published: the
    // fuelings wait in the concentrator until the link is back.
    if ((leConcentrador || (!telaComTransacao && m_publicacao)) && !BancoAcessivel()) {
        ProcessaEventos();
        return;
    }

    AnimaStatus();

    if (leConcentrador) {
        leuAbastecimento = LeUmRegistro(*concentrador);
        // The link went down under the fueling: the next cycle reconnects.
        if (!conexao.Connected()) {
            ProcessaEventos();
            return;
        }
    }

    // Storing waited a lock timeout already: the window must not wait a
    // second one for the status pass.
    const bool esperouBloqueio = leConcentrador && m_captura->EsperouBloqueio();
    if (!telaComTransacao && !esperouBloqueio && m_publicacao && HoraDaPassagemStatus() &&
        m_ambiente.Estacao.CampoParaPosto(QStringLiteral("visualizastatusbomba")) ==
            QStringLiteral("S")) {
        if (m_ambiente.Cronometro)
            m_ultimaPassagemMs = m_ambiente.Cronometro->Milissegundos();
        try {
            m_publicacao->AtualizaStatusBicos();
        } catch (...) {
            // A pass cut by a lost link is no error to report: the next
            // cycle reconnects.
            if (conexao.Connected())
                throw;
        }
    }

    ProcessaEventos();
}

bool TCicloLeitura::LeUmRegistro(TConcentrador& concentrador) {
    bool presente = false;
    try {
        // What earlier cycles could not store goes first; while some of it
        // is still pending the next fueling stays in the concentrator.
        if (m_captura->DiscoDisponivel() && m_captura->RetomaPendentes()) {
            if (m_ambiente.Estacao.UsaFid()) {
                const TAbastecimentoFid registro = concentrador.GetLeAbastecimentoFID();
                presente = registro.Presente();
                m_captura->ProcessaAbastecimentoFID(registro);
            } else {
                const TAbastecimento registro = concentrador.GetLeAbastecimento();
                presente = registro.Presente();
                m_captura->ProcessaAbastecimento(registro);
            }
        }
    } catch (const std::exception& e) {
        m_ambiente.Log.GravaLogErro(QStringLiteral("Erro ao ler abastecimento: ") + MensagemDe(e));
    }
    // Caught up only when nothing of it waits any more: a fueling that
    // failed is tried again at the usual pace.
    return presente && !m_captura->TemPendentes();
}

bool TCicloLeitura::HoraDaPassagemStatus() const {
    if (!m_recuperando || !m_ambiente.Cronometro || !m_ultimaPassagemMs)
        return true;
    return m_ambiente.Cronometro->Milissegundos() - *m_ultimaPassagemMs >= IntervaloMs;
}

bool TCicloLeitura::BancoAcessivel() {
    if (m_ambiente.Saude.BancoAcessivel())
        return true;
    m_textoStatus = TextoStatusBancoInacessivel();
    m_ambiente.Janela.MostraStatus(m_textoStatus);
    return false;
}

TEstadoCiclo TCicloLeitura::Estado() const {
    TEstadoCiclo e;
    e.Situacao.BancoInacessivel = m_ambiente.Saude.BancoInacessivel();
    e.BancoAcessivel = !e.Situacao.BancoInacessivel && m_ambiente.Estacao.CnVarmeno().Connected();
    e.Situacao.ArquivoInutilizavel = m_ambiente.Log.HaArquivoInutilizavel();
    if (m_captura) {
        e.Situacao.Pendentes = m_captura->TemPendentes();
        e.Situacao.Retidos = m_captura->TemRetidos();
        e.PendentesDiario = m_captura->QuantosPendentes();
        e.PendenteMaisAntigo = m_captura->PendenteMaisAntigo();
        e.RetidosArquivo = m_captura->QuantosRetidos();
    }
    if (m_ambiente.Avisos) {
        e.Situacao.PrecoDivergente = m_ambiente.Avisos->PrecoDivergente();
        e.Situacao.RelogioConcentrador = m_ambiente.Avisos->RelogioDivergente();
    }
    if (m_publicacao)
        e.Letras = m_publicacao->LetrasPublicadas();
    e.Recuperando = m_recuperando;
    return e;
}

void TCicloLeitura::Publica() noexcept {
    // A failure to find out, or to tell, is no reason to stop a cycle; the
    // next one tells it again.
    TEstadoCiclo estado;
    try {
        estado = Estado();
    } catch (...) {
        return;
    }
    try {
        m_ambiente.Janela.MostraSituacao(estado);
    } catch (...) {
    }
    try {
        if (m_ambiente.CicloConcluido)
            m_ambiente.CicloConcluido(estado);
    } catch (...) {
        // What watches the cycle never stops it.
    }
}

void TCicloLeitura::AnimaStatus() {
    const QString base = TextoStatusInicial();
    qsizetype pontos = 0;
    if (m_textoStatus.startsWith(base)) {
        const QString resto = m_textoStatus.mid(base.size());
        if (resto.count(QLatin1Char('.')) == resto.size())
            pontos = resto.size();
    }
    pontos = pontos >= 13 ? 0 : pontos + 1;
    m_textoStatus = base + QString(pontos, QLatin1Char('.'));
    m_ambiente.Janela.MostraStatus(m_textoStatus);
}

/*
 * Turns each record handed over by the concentrator into at most one MvAbast row, each in a
 * transaction of its own. Processa runs Armazena, which returns a TResultadoCaptura, and then
 * Mostra, which shows the boxes that result calls for. Tenta does the work: it screens the record,
 * opens the unit, looks up the nozzle from the concentrator code, hands storing to
 * TGravacaoAbastecimento and commits, and ErroLeitura maps any exception to an outcome. The
 * continuity tracker hears of every attempt that gets past the first check, and observers hear of
 * discards and committed rows. ProcuraGravado and JaGravado let a replay test whether a fueling is
 * already in the table.
 */
#include "capture/ProcessaAbastecimento.h"

#include <cmath>

#include <QDate>
#include <QScopeGuard>

#include "base/Arquivo.h"
#include "base/Dialogos.h"
#include "base/Erro.h"
#include "base/RegistroLog.h"
#include "base/Utilitarios.h"
#include "capture/Estacao.h"
#include "concentrator/EnderecoBico.h"
#include "data/Conexao.h"
#include "data/DataSet.h"
#include "data/ErroBanco.h"
#include "data/Transacao.h"

QString SqlBombas() {
    return QStringLiteral(
        "Select Bombas.CodBico,\n"
        "    Bombas.CodTanque,\n"
        "    Bombas.Descricao DescricaoBico,\n"
        "    Bombas.CodConcentrador,\n"
        "    Tanques.CodTanque Grade,\n"
        "    Produto.CodProd,\n"
        "    Produto.Descricao DescricaoProduto\n"
        "From  Bombas\n"
        "Inner Join Tanques On Tanques.CodTanque = Bombas.CodTanque\n"
        "Inner Join Produto On Produto.CodProd = Tanques.CodProd\n"
        "Where Bombas.CodConcentrador = :PConcentrador");
}

QString SqlAbastecimentoGravado() {
    // The time is left out: storing may have moved it to a free second.
    return QStringLiteral(
        "Select Count(*) N From MvAbast Where Data = :PData And CodBico = :PCodBico "
        "And Id = :PId And EncerranteFinal Between :PMinimo And :PMaximo");
}

QString SqlLinhaGravada() {
    return QStringLiteral(
        "Select First 1 Hora, Sequencia From MvAbast Where Data = :PData And CodBico = :PCodBico "
        "And Id = :PId And EncerranteFinal Between :PMinimo And :PMaximo");
}

QString TextoErroLeitura(const QString& mensagem) {
    return QStringLiteral("Ocorreu um erro ao realizar a leitura do abastecimento:") +
           QLatin1Char('\r') + mensagem + QLatin1Char('\r') +
           QStringLiteral("Feche o sistema de conexão com o concentrador e o reinicie novamente!");
}

TCapturaAbastecimento::TCapturaAbastecimento(TAmbiente ambiente)
    : m_ambiente(std::move(ambiente)),
      m_gravacao(m_ambiente.Estacao, m_ambiente.Log),
      m_continuidade(m_ambiente.Log, m_ambiente.Observadores) {}

void TCapturaAbastecimento::ProcessaAbastecimento(const TAbastecimento& registro) {
    Processa(TAbastecimentoLido::De(registro));
}

void TCapturaAbastecimento::ProcessaAbastecimentoFID(const TAbastecimentoFid& registro) {
    Processa(TAbastecimentoLido::De(registro));
}

TResultadoCaptura TCapturaAbastecimento::Processa(const TAbastecimentoLido& abastecimento) {
    TResultadoCaptura r = Armazena(abastecimento);
    Mostra(r);
    return r;
}

void TCapturaAbastecimento::Mostra(const TResultadoCaptura& r) {
    // The two boxes are independent. A fueling committed without its row, whose later event step
    // then raised, keeps GravadoSemLinha and also carries Erro, so it shows both boxes.
    if (r.Desfecho == TDesfechoCaptura::GravadoSemLinha) {
        m_ambiente.Dialogos.Aviso(
            TTipoMensagem::Informacao,
            QStringLiteral("Erro ao tentar gravar o abastecimento ") + r.Motivo);
    }
    if (!r.Erro.isEmpty()) {
        if (m_ambiente.RestoreMainWindow)
            m_ambiente.RestoreMainWindow();
        m_ambiente.Dialogos.Aviso(TTipoMensagem::Erro, TextoErroLeitura(r.Erro));
    }
}

bool TCapturaAbastecimento::JaGravado(const TAbastecimentoLido& a) {
    return ProcuraGravado(a).has_value();
}

std::optional<TAbastecimentoNoBanco> TCapturaAbastecimento::ProcuraGravado(
    const TAbastecimentoLido& a) {
    // With no code or an unreadable day, nothing is queried. Otherwise the current concentrator
    // code changes and Bombas is repositioned as a side effect.
    if (a.CodigoConcentrador.isEmpty() || !a.Dia.isValid())
        return std::nullopt;
    m_codigoConcentrador = a.CodigoConcentrador;
    const std::optional<TBicoAbastecimento> bico = AbreBicos(m_codigoConcentrador);
    if (!bico)
        return std::nullopt;
    TQuery q;
    q.SetConnection(&m_ambiente.Estacao.CnVarmeno());
    q.SetSQL(SqlLinhaGravada());
    q.ParamDate(QStringLiteral("PData"), a.Dia);
    q.ParamText(QStringLiteral("PCodBico"), bico->CodBico);
    q.ParamInteger(QStringLiteral("PId"), a.Registro);
    // The closing totalizer matches within ±0.0005 instead of by exact equality on a double. For
    // example, a read of 1234.567 matches stored values from 1234.5665 to 1234.5675.
    q.ParamDouble(QStringLiteral("PMinimo"), a.Encerrante - 0.0005);
    q.ParamDouble(QStringLiteral("PMaximo"), a.Encerrante + 0.0005);
    q.Open();
    if (q.IsEmpty())
        return std::nullopt;
    return TAbastecimentoNoBanco{bico->CodBico, q.AsString(QStringLiteral("Hora")),
                                 q.AsInteger(QStringLiteral("Sequencia"))};
}

std::optional<TBicoAbastecimento> TCapturaAbastecimento::AbreBicos(
    const QString& codigoConcentrador) {
    // This reuses the station's shared Bombas dataset: it is closed and reopened on this query, so
    // whatever it held before is lost. When several nozzles share the code, only the first row is
    // returned.
    TDataSet& bombas = m_ambiente.Estacao.Bombas();
    bombas.Close();
    bombas.SetSQL(SqlBombas());
    bombas.ParamText(QStringLiteral("PConcentrador"), codigoConcentrador);
    bombas.Open();
    if (bombas.IsEmpty())
        return std::nullopt;
    return TBicoAbastecimento{
        .CodBico = bombas.AsString(QStringLiteral("CodBico")),
        .DescricaoBico = bombas.AsString(QStringLiteral("DescricaoBico")),
        .Grade = bombas.AsString(QStringLiteral("Grade")),
        .CodProd = bombas.AsString(QStringLiteral("CodProd")),
        .DescricaoProduto = bombas.AsString(QStringLiteral("DescricaoProduto")),
    };
}

TResultadoCaptura TCapturaAbastecimento::Armazena(const TAbastecimentoLido& abastecimento,
                                                  bool linhaJaEscrita) {
    TOpcoesArmazena opcoes;
    opcoes.LinhaJaEscrita = linhaJaEscrita;
    return Armazena(abastecimento, opcoes);
}

TResultadoCaptura TCapturaAbastecimento::Armazena(const TAbastecimentoLido& abastecimento,
                                                  const TOpcoesArmazena& opcoes) {
    TResultadoCaptura r = Tenta(abastecimento, opcoes);
    m_desfecho = r.Desfecho;
    return r;
}

TResultadoCaptura TCapturaAbastecimento::Tenta(const TAbastecimentoLido& a,
                                               const TOpcoesArmazena& opcoes) {
    TResultadoCaptura r;
    // A record with no fueling returns SemAbastecimento before the guard exists, so continuity
    // hears nothing of it.
    if (!a.Presente)
        return r;
    QString codBico;
    // Once the fueling is stored or given up, whatever happened.
    const auto confere = qScopeGuard([&] {
        // codBico stays empty until the nozzle lookup succeeds; only the Gravado outcome, which
        // needs it, passes it on.
        if (r.Desfecho == TDesfechoCaptura::Gravado)
            m_continuidade.Gravado(codBico, a.Registro, a.Litros, a.Encerrante);
        else
            m_continuidade.Entregue(a.Registro);
    });
    // Litres or a totalizer that are no numbers: no such fueling can be
    // stored, and it is no empty record either.
    if (!std::isfinite(a.Litros) || !std::isfinite(a.Encerrante)) {
        ErroLeitura(r, a.Defeito, TDesfechoCaptura::Falhou);
        return r;
    }
    // A discard is no error: the outcome stays SemAbastecimento, no box is shown, and the guard
    // reports the record as delivered.
    if (a.SemVolumeOuPreco()) {
        Avisa(m_ambiente.Observadores, [](TObservadorCaptura& o) { o.Descartado(); });
        return r;
    }

    try {
        // Without a code no nozzle can be found, so the record's own defect text is raised and
        // takes the same error path as any other failure.
        if (a.CodigoConcentrador.isEmpty())
            throw EErro(a.Defeito);
        m_codigoConcentrador = a.CodigoConcentrador;

        // The lookup runs in the fueling's own transaction: one transaction a
        // fueling, not one for each statement before it (with forced writes
        // each costs the disk a flush). Undone before the error is handled
        // below, when not confirmed.
        m_gravacao.InicioDaUnidade(opcoes.LinhaJaEscrita, opcoes.ProcuraLinhaDesde);
        TTransacao unidade(m_ambiente.Estacao.CnVarmeno(), TDonoTransacao::Ciclo);
        const std::optional<TBicoAbastecimento> bico = AbreBicos(m_codigoConcentrador);
        if (!bico) {
            r.Desfecho = TDesfechoCaptura::BicoDesconhecido;
            r.Motivo = QStringLiteral(
                           "O sistema não encontrou nenhum bico relacionado com o "
                           "concentrador ") +
                       m_codigoConcentrador + QStringLiteral(" ID: ") +
                       PreencheZeros(QString::number(a.Registro), 3) +
                       QStringLiteral(" Dinheiro: ") + FloatToStr(a.Valor) +
                       QStringLiteral(" Litros: ") + FloatToStr(a.Litros);
            // Nothing of this fueling is left open while it is told.
            unidade.Desfaz();
            m_ambiente.Log.GravaLogErro(r.Motivo);
            return r;
        }
        codBico = bico->CodBico;
        // This runs inside the same transaction, after the nozzle is known; a lost link raised
        // from it fails this fueling.
        PreparaContinuidade(a.Dia);

        TAbastecimentoGravado gravado;
        TResultadoGravacao g;
        {
            const auto linha =
                qScopeGuard([&] { r.LinhaEscrita = m_gravacao.LinhaEscritaNaUnidade(); });
            g = Grava(a, *bico, gravado);
            // The callback is made only for a refused INSERT that still moved the sequence on. If
            // it raises, Confirma is skipped and the unit is undone.
            if (g.InsercaoFalhou && m_gravacao.IncrementoNaUnidade() &&
                opcoes.AntesDeConfirmarSemLinha)
                opcoes.AntesDeConfirmarSemLinha(m_gravacao.SequenciaAntesDoIncremento(),
                                                g.MotivoInsercao);
            // From here on the outcome reflects a commit. A later throw, from ProcessaEventos,
            // reaches ErroLeitura with the outcome already committed, so only Erro is set.
            unidade.Confirma();
        }
        if (g.InsercaoFalhou) {
            r.Desfecho = TDesfechoCaptura::GravadoSemLinha;
            r.Motivo = g.MotivoInsercao;
        } else {
            r.Desfecho = TDesfechoCaptura::Gravado;
            r.Gravado = gravado;
            Avisa(m_ambiente.Observadores, [&r](TObservadorCaptura& o) { o.Gravado(*r.Gravado); });
        }
        if (m_ambiente.ProcessaEventos)
            m_ambiente.ProcessaEventos();
    } catch (const std::exception& e) {
        ErroLeitura(r, e);
    } catch (...) {
        // For an exception that is not a std::exception, the outcome depends only on whether the
        // connection still reports itself connected.
        ErroLeitura(r, QStringLiteral("Erro desconhecido"),
                    m_ambiente.Estacao.CnVarmeno().Connected() ? TDesfechoCaptura::Falhou
                                                               : TDesfechoCaptura::SemConexao);
    }
    return r;
}

TResultadoGravacao TCapturaAbastecimento::Grava(const TAbastecimentoLido& a,
                                                const TBicoAbastecimento& bico,
                                                TAbastecimentoGravado& gravado) {
    // Read once, on first use, from ParaPosto as it stands then. "S" files the fuel under the
    // nozzle's description; any other value uses the product's.
    if (!m_impreDescBico) {
        m_impreDescBico = m_ambiente.Estacao.ParaPosto().AsString(
                              QStringLiteral("ImpreDescBico")) == QLatin1String("S");
    }
    const QString& combustivel = *m_impreDescBico ? bico.DescricaoBico : bico.DescricaoProduto;
    TResultadoGravacao g = m_gravacao.GravaAbastecimento(a, bico, combustivel);
    // The price is read before the commit, inside the same transaction; -1 means no price is
    // known.
    gravado = TAbastecimentoGravado{a, bico, g.Hora, PrecoCadastro(bico.CodBico)};
    return g;
}

double TCapturaAbastecimento::PrecoCadastro(const QString& codBico) {
    // For the price check after the commit, read in the same transaction.
    try {
        TQuery& q = m_precoVenda;
        q.SetConnection(&m_ambiente.Estacao.CnVarmeno());
        q.SetSQL(QStringLiteral("Select PrecoVenda From Bombas Where CodBico = :PCodBico"));
        q.ParamText(QStringLiteral("PCodBico"), codBico);
        q.Open();
        // A missing row or a null PrecoVenda gives -1, the same as a refusal handled below.
        const double preco = !q.IsEmpty() && !q.IsNull(QStringLiteral("PrecoVenda"))
                                 ? q.AsFloat(QStringLiteral("PrecoVenda"))
                                 : -1;
        q.Close();
        return preco;
    } catch (const std::exception& e) {
        // A lost link fails the fueling as any statement of it would; any
        // other refusal leaves the check out and the storing as always.
        if (ConexaoCaiu(e, m_ambiente.Estacao.CnVarmeno()))
            throw;
    }
    return -1;
}

void TCapturaAbastecimento::PreparaContinuidade(const QDate& dia) {
    // An unreadable date fails the storing; a later fueling reads it.
    if (!m_conferencia || m_continuidade.Carregado() || !dia.isValid())
        return;
    try {
        m_continuidade.Carrega(m_ambiente.Estacao.CnVarmeno(), dia);
    } catch (const std::exception& e) {
        // A lost link fails this fueling as any statement would; any other
        // refusal leaves the check off and the storing as always.
        if (ConexaoCaiu(e, m_ambiente.Estacao.CnVarmeno()))
            throw;
    }
}

void TCapturaAbastecimento::ErroLeitura(TResultadoCaptura& r, const std::exception& e) {
    TConexao& conexao = m_ambiente.Estacao.CnVarmeno();
    // The checks run in order and the first match wins: an unusable file, then a lost link, then a
    // locked row, then missing structure.
    if (const auto* arquivo = dynamic_cast<const EArquivoInutilizavel*>(&e)) {
        ErroLeitura(r, MensagemDe(e), TDesfechoCaptura::ArquivoInutilizavel);
        r.Arquivo = arquivo->Caminho();
        r.CausaArquivo = arquivo->Causa();
    } else if (ConexaoCaiu(e, conexao)) {
        ErroLeitura(r, MensagemDe(e), TDesfechoCaptura::SemConexao);
    } else if (RegistroBloqueado(e)) {
        ErroLeitura(r, MensagemDe(e), TDesfechoCaptura::Bloqueado);
    } else if (FaltaEstrutura(e)) {
        const auto* banco = dynamic_cast<const EErroBanco*>(&e);
        // For missing structure, the database's own text is appended to the message so the box
        // names what is gone.
        ErroLeitura(r, MensagemDe(e) + QStringLiteral(": ") + banco->TextoBanco(),
                    TDesfechoCaptura::SemEstrutura);
    } else {
        ErroLeitura(r, MensagemDe(e), TDesfechoCaptura::Falhou);
    }
}

void TCapturaAbastecimento::ErroLeitura(TResultadoCaptura& r, const QString& mensagem,
                                        TDesfechoCaptura desfecho) {
    // Committed already when only the event step failed.
    const bool comprometido =
        r.Desfecho == TDesfechoCaptura::Gravado || r.Desfecho == TDesfechoCaptura::GravadoSemLinha;
    if (!comprometido) {
        r.Desfecho = desfecho;
        r.Motivo = mensagem;
        // Only an uncommitted unit that moved the counter discards the increment: the rollback
        // left the cached value ahead of the database, and DescartaIncremento reads it again.
        if (m_gravacao.IncrementoNaUnidade()) {
            try {
                m_gravacao.DescartaIncremento();
            } catch (...) {
                // The next increment reads the row again first.
            }
        }
    }
    // A lost link, or a row another program holds, is no operator's
    // business: the fueling waits for a later cycle.
    const bool espera = desfecho == TDesfechoCaptura::SemConexao ||
                        desfecho == TDesfechoCaptura::Bloqueado ||
                        desfecho == TDesfechoCaptura::ArquivoInutilizavel;
    // A failure before the commit that is only waiting (no link, locked row, unusable file) sets
    // no Erro, so Mostra stays silent and a later cycle retries. Falhou and SemEstrutura, or any
    // failure after a commit, set Erro.
    if (comprometido || !espera)
        r.Erro = mensagem;
}

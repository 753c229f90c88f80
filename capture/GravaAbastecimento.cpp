#include "capture/GravaAbastecimento.h"

#include <QDate>

#include "base/Erro.h"
#include "base/RegistroLog.h"
#include "base/Utilitarios.h"
#include "capture/DadosAbastecimento.h"
#include "capture/Estacao.h"
#include "data/Conexao.h"
#include "data/DataSet.h"
#include "data/ErroBanco.h"

QString SqlInsereAbastecimento() {
    return QStringLiteral(
        "INSERT into mvabast(mvabast.Data,            mvabast.Hora,          mvabast.CodBico,\n"
        "                    mvabast.Combustivel,     mvabast.Litragem,      mvabast.Valor,\n"
        "                    mvabast.CodProd,         mvabast.CodGrade,      mvabast.CodFid,\n"
        "                    mvabast.PrecoUnit,       mvabast.Desconto,      mvabast.Emitido,\n"
        "                    mvabast.Id,              mvabast.Sequencia,     "
        "mvabast.EncerranteFinal)\n"
        "            Values(:PData,                  :PHora,                :PCodBico,\n"
        "                   :PCombustivel,           :PLitragem,            :PValor,\n"
        "                   :PCodProd,               :PCodGrade,            :PCodFid,\n"
        "                   :PPrecoUnit,             :PDesconto,            :PEmitido,\n"
        "                   :PId,                    :PSequencia,           :PEncerranteFinal)");
}

QString SqlHorarioOcupado() {
    return QStringLiteral(
        "Select * From MvAbast      Where Data    = :PData    And   Hora    = :PHora    And   "
        "CodBico = :PCodBico");
}

QString SqlIncrementaSequencia() {
    // NULL reads as 0, as the counter does everywhere else.
    return QStringLiteral(
        "Update ParaPosto Set SequenciaAbast = :PNova "
        "Where Coalesce(SequenciaAbast, 0) = :PLida Rows 1");
}

namespace {
// A tag of zeros is what the pump reports when no tag was read.
const QString kFidVazio = QStringLiteral("0000000000000000");
constexpr int kSegundosDoDia = 24 * 60 * 60;
}  // namespace

TGravacaoAbastecimento::TGravacaoAbastecimento(TEstacao& estacao, TRegistroLog& log)
    : m_estacao(estacao),
      m_conexao(estacao.CnVarmeno()),
      m_mvAbast(estacao.MvAbast()),
      m_paraPosto(estacao.ParaPosto()),
      m_sequenciaAbast(estacao.SequenciaAbast()),
      m_log(log) {}

QTime TGravacaoAbastecimento::HorarioLivre(const QString& data, const QTime& inicio,
                                           const QString& codBico) {
    // The database reads "dd.mm.yyyy" as a date literal.
    const QString dataLiteral = SubstituiTexto(data, QStringLiteral("/"), QStringLiteral("."));
    QTime hora = inicio;
    for (int tentativa = 0; tentativa < kSegundosDoDia; ++tentativa) {
        m_mvAbast.Close();
        m_mvAbast.SetSQL(SqlHorarioOcupado());
        m_mvAbast.ParamText(QStringLiteral("PData"), dataLiteral);
        m_mvAbast.ParamText(QStringLiteral("PHora"), TimeToStr(hora));
        m_mvAbast.ParamText(QStringLiteral("PCodBico"), codBico);
        m_mvAbast.Open();
        if (m_mvAbast.IsEmpty())
            return hora;
        // QTime wraps past 23:59:59 to 00:00:00; the date stays.
        hora = hora.addSecs(1);
    }
    throw EErro(QStringLiteral("Nenhum horário livre no dia %1 para o bico %2").arg(data, codBico));
}

void TGravacaoAbastecimento::InicioDaUnidade(bool linhaJaEscrita, const QDate& procuraLinhaDesde) {
    m_incrementoNaUnidade = false;
    m_linhaJaEscrita = linhaJaEscrita;
    m_procuraLinhaDesde = procuraLinhaDesde;
    m_linhaEscrita = false;
}

TResultadoGravacao TGravacaoAbastecimento::GravaAbastecimento(const TAbastecimentoLido& a,
                                                              const TBicoAbastecimento& bico,
                                                              const QString& combustivel) {
    TResultadoGravacao r;
    try {
        if (!a.Horario.isValid() || !a.Dia.isValid())
            throw EErro(a.Defeito);
        r.Hora = HorarioLivre(a.Data, a.Horario, bico.CodBico);
        const QString hora = TimeToStr(r.Hora);
        {
            // Prepared anew at every fueling: a statement kept from the last
            // one would still write a column the station's software has
            // dropped since, and the fueling would lose it silently.
            TQuery insere;
            insere.SetConnection(&m_conexao);
            insere.SetSQL(SqlInsereAbastecimento());
            insere.ParamDate(QStringLiteral("PData"), a.Dia);
            insere.ParamText(QStringLiteral("PHora"), hora);
            insere.ParamText(QStringLiteral("PCodBico"), bico.CodBico);
            insere.ParamText(QStringLiteral("PCombustivel"), combustivel);
            insere.ParamDouble(QStringLiteral("PLitragem"), a.Litros);
            insere.ParamDouble(QStringLiteral("PValor"), a.Valor);
            insere.ParamText(QStringLiteral("PCodProd"), bico.CodProd);
            insere.ParamText(QStringLiteral("PCodGrade"),
                             SubstituiTexto(bico.Grade, QStringLiteral("/"), QString()));
            // The tag of a record read in the FID form, while the station
            // works with tags.
            if (m_estacao.UsaFid() && a.Forma == TFormaRegistro::Fid && a.CodFid != kFidVazio)
                insere.ParamText(QStringLiteral("PCodFid"), a.CodFid);
            else
                insere.ParamNull(QStringLiteral("PCodFid"));
            insere.ParamDouble(QStringLiteral("PPrecoUnit"), a.PrecoUnit);
            insere.ParamDouble(QStringLiteral("PDesconto"), 0);
            insere.ParamText(QStringLiteral("PEmitido"), QStringLiteral("N"));
            insere.ParamInteger(QStringLiteral("PId"), a.Registro);
            const int sequencia = LeSequencia();
            insere.ParamInteger(QStringLiteral("PSequencia"), sequencia);
            insere.ParamDouble(QStringLiteral("PEncerranteFinal"), a.Encerrante);
            try {
                insere.ExecSQL();
            } catch (const std::exception& e) {
                // With the link gone there is no transaction left to commit,
                // a row held by another program is free again later, and a
                // column gone from MvAbast is no fault of this fueling: it is
                // stored again, not given up.
                if (ConexaoCaiu(e, m_conexao) || RegistroBloqueado(e) || FaltaEstrutura(e))
                    throw;
                // Its box comes from the caller once the transaction has
                // ended: a box never holds a transaction and its locks.
                r.InsercaoFalhou = true;
                r.MotivoInsercao = MensagemDe(e);
                m_log.GravaLogErro(
                    QStringLiteral("Erro ao tentar gravar o abastecimento:  Sequencia: ") +
                    QString::number(sequencia) + QStringLiteral(" Data: ") + DateToStr(a.Dia) +
                    QStringLiteral(" Hora: ") + hora + QStringLiteral(" Bico: ") + bico.CodBico +
                    QStringLiteral(" Erro: ") + r.MotivoInsercao);
            }
        }

        // An earlier attempt at this fueling, undone, left its line already;
        // one of an earlier run may have.
        const QString id = QString::number(a.Registro);
        if (!m_linhaJaEscrita &&
            !(m_procuraLinhaDesde.isValid() &&
              m_log.TemLinhaLog(a.Data, hora, bico.CodBico, a.Litros, id, m_procuraLinhaDesde))) {
            m_log.EscreveLinhaLog(a.Data, hora, bico.CodBico, a.Litros, a.Valor, a.PrecoUnit,
                                  QString::number(LeSequencia()), id, a.CodigoConcentrador);
        }
        m_linhaEscrita = !m_linhaJaEscrita;
        if (a.Registro == UltimoRegistroDoCiclo && !m_semIncremento)
            IncrementaSequencia();
    } catch (...) {
        RelancaComMensagem(QStringLiteral("Erro ao Gravar o Abastecimento"));
    }
    return r;
}

int TGravacaoAbastecimento::LeSequencia() {
    if (m_sqlParaPosto.isEmpty())
        m_sqlParaPosto = m_paraPosto.SQL();
    if (m_recarrega) {
        m_paraPosto.Close();
        m_paraPosto.SetSQL(m_sqlParaPosto);
        m_paraPosto.Open();
    }
    return m_paraPosto.AsInteger(QStringLiteral("SequenciaAbast"));
}

int TGravacaoAbastecimento::Sequencia() {
    // What start-up read, kept up to date by the increments of this run; read
    // again only once it may be ahead of the database.
    if (!m_sequencia) {
        if (m_releSequencia || !m_sequenciaAbast.Active()) {
            m_sequenciaAbast.Close();
            m_sequenciaAbast.Open();
            m_releSequencia = false;
        }
        m_sequencia = m_sequenciaAbast.AsInteger(QStringLiteral("SequenciaAbast"));
    }
    return *m_sequencia;
}

void TGravacaoAbastecimento::IncrementaSequencia() {
    m_incrementoNaUnidade = true;
    try {
        const int lida = Sequencia();
        m_sequenciaAntes = lida;
        TQuery incrementa;
        incrementa.SetConnection(&m_conexao);
        incrementa.SetSQL(SqlIncrementaSequencia());
        incrementa.ParamInteger(QStringLiteral("PNova"), lida + 1);
        incrementa.ParamInteger(QStringLiteral("PLida"), lida);
        // A row changed since it was read is not written; that must never
        // pass for a stored increment.
        if (incrementa.ExecSQL() < 1)
            throw EErro(QString());
        m_sequencia = lida + 1;
    } catch (...) {
        // Never count on from a value the database may not have.
        m_sequencia.reset();
        m_releSequencia = true;
        RelancaComMensagem(QStringLiteral("Erro ao Atualizar a Sequência de Abastecimentos."));
    }
    m_recarrega = true;
}

int TGravacaoAbastecimento::SequenciaNoBanco() {
    TQuery q;
    q.SetConnection(&m_conexao);
    q.SetSQL(QStringLiteral("Select SequenciaAbast From ParaPosto"));
    q.Open();
    return q.AsInteger(QStringLiteral("SequenciaAbast"));
}

void TGravacaoAbastecimento::DescartaIncremento() {
    // The cache holds a value the database no longer has (undone): read
    // again now, or, when that fails, before the next increment.
    m_incrementoNaUnidade = false;
    m_sequencia.reset();
    m_releSequencia = true;
    Sequencia();
}

#include "capture/ProcessaAbastecimento.h"

#include <cmath>

#include <QDate>
#include <QScopeGuard>

#include "base/Dialogos.h"
#include "base/Erro.h"
#include "base/RegistroLog.h"
#include "base/Utilitarios.h"
#include "base/Win1252.h"
#include "capture/Estacao.h"
#include "data/Conexao.h"
#include "data/DataSet.h"
#include "data/DataSetEditavel.h"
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

QString CodigoConcentradorDe(const QString& codigoHexadecimal) {
    bool ok = !codigoHexadecimal.isEmpty();
    int numero = 0;
    for (QChar c : codigoHexadecimal) {
        const int digito = c.isDigit() && c.unicode() < 128                 ? c.unicode() - '0'
                           : c >= QLatin1Char('A') && c <= QLatin1Char('F') ? c.unicode() - 'A' + 10
                           : c >= QLatin1Char('a') && c <= QLatin1Char('f') ? c.unicode() - 'a' + 10
                                                                            : -1;
        if (digito < 0) {
            ok = false;
            break;
        }
        numero = numero * 16 + digito;
    }
    if (!ok)
        throw EErro(QStringLiteral("'%1' não é um valor inteiro válido").arg(codigoHexadecimal));
    return FormatFloat(QStringLiteral("000"), numero);
}

QString TextoErroLeitura(const QString& mensagem) {
    return QStringLiteral("Ocorreu um erro ao realizar a leitura do abastecimento:") +
           QLatin1Char('\r') + mensagem + QLatin1Char('\r') +
           QStringLiteral("Feche o sistema de conexão com o concentrador e o reinicie novamente!");
}

namespace {
QString Texto(const std::string& bytes) {
    return De1252(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// Litres or a totalizer that are not numbers: no such fueling can be stored,
// and it is not an empty record either.
template <typename TRegistro>
QString NumerosInvalidos(const TRegistro& registro) {
    if (std::isfinite(registro.TotalLitros()) && std::isfinite(registro.Encerrante()))
        return QString();
    return QStringLiteral(
               "O registro traz litros ou encerrante que não são números (litros: %1, "
               "encerrante: %2)")
        .arg(registro.TotalLitros())
        .arg(registro.Encerrante());
}

template <typename TRegistro>
QString Defeito(const TRegistro& registro) {
    if (QString invalidos = NumerosInvalidos(registro); !invalidos.isEmpty())
        return invalidos;
    try {
        CodigoConcentradorDe(Texto(registro.CodBico()));
        StrToDate(Texto(registro.Data()));
        StrToTime(Texto(registro.Hora()));
    } catch (const std::exception& e) {
        return MensagemDe(e);
    }
    return QString();
}

}  // namespace

QString DefeitoPermanente(const TAbastecimento& registro) {
    return Defeito(registro);
}

QString DefeitoPermanente(const TAbastecimentoFid& registro) {
    return Defeito(registro);
}

TCapturaAbastecimento::TCapturaAbastecimento(TAmbiente ambiente)
    : m_ambiente(std::move(ambiente)),
      m_gravacao(m_ambiente.Estacao, m_ambiente.Log),
      m_continuidade(m_ambiente.Log, m_ambiente.Observadores) {}

void TCapturaAbastecimento::ProcessaAbastecimento(const TAbastecimento& registro) {
    Mostra(Armazena(registro));
}

void TCapturaAbastecimento::ProcessaAbastecimentoFID(const TAbastecimentoFid& registro) {
    Mostra(Armazena(registro));
}

TResultadoCaptura TCapturaAbastecimento::Armazena(const TAbastecimento& registro,
                                                  bool linhaJaEscrita) {
    return Processa(registro, linhaJaEscrita);
}

TResultadoCaptura TCapturaAbastecimento::Armazena(const TAbastecimentoFid& registro,
                                                  bool linhaJaEscrita) {
    return Processa(registro, linhaJaEscrita);
}

void TCapturaAbastecimento::Mostra(const TResultadoCaptura& r) {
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

bool TCapturaAbastecimento::JaGravado(const TAbastecimento& registro) {
    return Existe(registro);
}

bool TCapturaAbastecimento::JaGravado(const TAbastecimentoFid& registro) {
    return Existe(registro);
}

template <typename TRegistro>
bool TCapturaAbastecimento::Existe(const TRegistro& registro) {
    QDate data;
    try {
        m_codigoConcentrador = CodigoConcentradorDe(Texto(registro.CodBico()));
        data = StrToDate(Texto(registro.Data()));
    } catch (const std::exception&) {
        return false;
    }
    if (!AbreBicos())
        return false;
    TQuery q;
    q.SetConnection(&m_ambiente.Estacao.CnVarmeno());
    q.SetSQL(SqlAbastecimentoGravado());
    q.ParamDate(QStringLiteral("PData"), data);
    q.ParamText(QStringLiteral("PCodBico"),
                m_ambiente.Estacao.Bombas().AsString(QStringLiteral("CodBico")));
    q.ParamInteger(QStringLiteral("PId"), registro.Registro());
    q.ParamDouble(QStringLiteral("PMinimo"), registro.Encerrante() - 0.0005);
    q.ParamDouble(QStringLiteral("PMaximo"), registro.Encerrante() + 0.0005);
    q.Open();
    return q.AsInteger(QStringLiteral("N")) > 0;
}

bool TCapturaAbastecimento::AbreBicos() {
    TDataSet& bombas = m_ambiente.Estacao.Bombas();
    bombas.Close();
    bombas.SetSQL(SqlBombas());
    bombas.ParamText(QStringLiteral("PConcentrador"), m_codigoConcentrador);
    bombas.Open();
    return !bombas.IsEmpty();
}

template <typename TRegistro>
TResultadoCaptura TCapturaAbastecimento::Processa(const TRegistro& registro, bool linhaJaEscrita) {
    TResultadoCaptura r;
    // What the getters tell, whichever way this ends.
    const auto guarda = qScopeGuard([&] {
        m_desfecho = r.Desfecho;
        m_motivo = r.Motivo;
    });
    if (!registro.Presente())
        return r;
    QString codBico;
    // Once the fueling is stored or given up, whatever happened.
    const auto confere = qScopeGuard([&] {
        if (r.Desfecho == TDesfechoCaptura::Gravado)
            m_continuidade.Gravado(codBico, registro.Registro(), registro.TotalLitros(),
                                   registro.Encerrante());
        else
            m_continuidade.Entregue(registro.Registro());
    });
    if (const QString invalidos = NumerosInvalidos(registro); !invalidos.isEmpty()) {
        ErroLeitura(r, invalidos, TDesfechoCaptura::Falhou);
        return r;
    }
    if (Arredonda(registro.TotalLitros(), 2) == 0 || Arredonda(registro.PU(), 2) == 0) {
        Avisa(m_ambiente.Observadores, [](TObservadorCaptura& o) { o.Descartado(); });
        return r;
    }

    try {
        m_codigoConcentrador = CodigoConcentradorDe(Texto(registro.CodBico()));
        QString codFid;
        if constexpr (requires { registro.CodFid(); })
            codFid = Texto(registro.CodFid());

        // The lookup runs in the fueling's own transaction: one transaction a
        // fueling, not one for each statement before it (with forced writes
        // each costs the disk a flush). Undone before the error is handled
        // below, when not confirmed.
        m_gravacao.InicioDaUnidade();
        m_gravacao.DefineLinhaJaEscrita(linhaJaEscrita);
        TTransacao unidade(m_ambiente.Estacao.CnVarmeno(), TDonoTransacao::Ciclo);
        if (!AbreBicos()) {
            r.Desfecho = TDesfechoCaptura::BicoDesconhecido;
            r.Motivo = QStringLiteral(
                           "O sistema não encontrou nenhum bico relacionado com o "
                           "concentrador ") +
                       m_codigoConcentrador + QStringLiteral(" ID: ") +
                       PreencheZeros(QString::number(registro.Registro()), 3) +
                       QStringLiteral(" Dinheiro: ") + FloatToStr(registro.TotalDinheiro()) +
                       QStringLiteral(" Litros: ") + FloatToStr(registro.TotalLitros());
            // Nothing of this fueling is left open while it is told.
            unidade.Desfaz();
            m_ambiente.Log.GravaLogErro(r.Motivo);
            return r;
        }

        PreparaContinuidade(Texto(registro.Data()));

        if (!m_impreDescBicoLido) {
            m_impreDescBico =
                m_ambiente.Estacao.ParaPosto().AsString(QStringLiteral("ImpreDescBico"));
            m_impreDescBicoLido = true;
        }
        const TDataSet& bombas = m_ambiente.Estacao.Bombas();
        TDadosAbastecimento a;
        a.Data = Texto(registro.Data());
        a.CodBico = bombas.AsString(QStringLiteral("CodBico"));
        codBico = a.CodBico;
        a.Combustivel = bombas.AsString(m_impreDescBico == QLatin1String("S")
                                            ? QStringLiteral("DescricaoBico")
                                            : QStringLiteral("DescricaoProduto"));
        a.CodProd = bombas.AsString(QStringLiteral("CodProd"));
        a.CodGrade = SubstituiTexto(bombas.AsString(QStringLiteral("Grade")), QStringLiteral("/"),
                                    QString());
        a.CodFid = codFid;
        a.Litragem = registro.TotalLitros();
        a.Valor = registro.TotalDinheiro();
        a.PrecoUnit = registro.PU();
        a.Desconto = 0;
        a.EncerranteFinal = registro.Encerrante();
        a.Id = registro.Registro();
        a.CodigoConcentrador = m_codigoConcentrador;
        QString hora = Texto(registro.Hora());
        double precoCadastro = -1;
        {
            const auto linha = qScopeGuard([&] { r.LinhaEscrita = m_gravacao.LinhaEscrita(); });
            m_gravacao.GravaAbastecimento(hora, a);
            precoCadastro = PrecoCadastro(a.CodBico);
            unidade.Confirma();
        }
        if (m_gravacao.InsercaoFalhou()) {
            r.Desfecho = TDesfechoCaptura::GravadoSemLinha;
            r.Motivo = m_gravacao.MotivoInsercao();
        } else {
            r.Desfecho = TDesfechoCaptura::Gravado;
            r.Gravado = TAbastecimentoGravado{a.CodBico,   a.CodigoConcentrador, a.Data,
                                              hora,        a.Litragem,           a.Valor,
                                              a.PrecoUnit, precoCadastro};
            Avisa(m_ambiente.Observadores, [&r](TObservadorCaptura& o) { o.Gravado(*r.Gravado); });
        }
        if (m_ambiente.ProcessaEventos)
            m_ambiente.ProcessaEventos();
    } catch (const std::exception& e) {
        const auto* banco = dynamic_cast<const EErroBanco*>(&e);
        if (ConexaoCaiu(e, m_ambiente.Estacao.CnVarmeno()))
            ErroLeitura(r, MensagemDe(e), TDesfechoCaptura::SemConexao);
        else if (RegistroBloqueado(e))
            ErroLeitura(r, MensagemDe(e), TDesfechoCaptura::Bloqueado);
        else if (FaltaEstrutura(e))
            ErroLeitura(r, MensagemDe(e) + QStringLiteral(": ") + banco->TextoBanco(),
                        TDesfechoCaptura::SemEstrutura);
        else
            ErroLeitura(r, MensagemDe(e), TDesfechoCaptura::Falhou);
    } catch (...) {
        ErroLeitura(r, QStringLiteral("Erro desconhecido"),
                    m_ambiente.Estacao.CnVarmeno().Connected() ? TDesfechoCaptura::Falhou
                                                               : TDesfechoCaptura::SemConexao);
    }
    return r;
}

double TCapturaAbastecimento::PrecoCadastro(const QString& codBico) {
    // For the price check after the commit, read in the same transaction.
    try {
        TQuery& q = m_precoVenda;
        q.SetConnection(&m_ambiente.Estacao.CnVarmeno());
        q.SetSQL(QStringLiteral("Select PrecoVenda From Bombas Where CodBico = :PCodBico"));
        q.ParamText(QStringLiteral("PCodBico"), codBico);
        q.Open();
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

void TCapturaAbastecimento::PreparaContinuidade(const QString& data) {
    if (!m_conferencia || m_continuidade.Carregado())
        return;
    QDate dia;
    try {
        dia = StrToDate(data);
    } catch (const std::exception&) {
        return;  // storing fails on the date; a later fueling reads it
    }
    try {
        m_continuidade.Carrega(m_ambiente.Estacao.CnVarmeno(), dia);
    } catch (const std::exception& e) {
        // A lost link fails this fueling as any statement would; any other
        // refusal leaves the check off and the storing as always.
        if (ConexaoCaiu(e, m_ambiente.Estacao.CnVarmeno()))
            throw;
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
    const bool espera =
        desfecho == TDesfechoCaptura::SemConexao || desfecho == TDesfechoCaptura::Bloqueado;
    if (comprometido || !espera)
        r.Erro = mensagem;
}

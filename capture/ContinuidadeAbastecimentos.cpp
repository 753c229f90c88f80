#include "capture/ContinuidadeAbastecimentos.h"

#include <QSet>
#include <cmath>

#include "base/RegistroLog.h"
#include "base/Utilitarios.h"
#include "capture/IndiceMvAbast.h"
#include "data/Conexao.h"
#include "data/DataSet.h"

namespace {

bool RegistroValido(int id) {
    return id >= 1 && id <= TContinuidadeAbastecimentos::UltimoRegistro;
}

int Seguinte(int id) {
    return id >= TContinuidadeAbastecimentos::UltimoRegistro ? 1 : id + 1;
}

int Anterior(int id) {
    return id <= 1 ? TContinuidadeAbastecimentos::UltimoRegistro : id - 1;
}

QString Litros(double valor) {
    return FormataNumero(QStringLiteral("0.000"), valor);
}

// The nozzles a fueling can come from: those with a concentrator code.
QSet<QString> BicosLigados(TConexao& conexao) {
    TQuery bombas;
    bombas.SetConnection(&conexao);
    bombas.SetSQL(QStringLiteral("Select CodBico From Bombas Where CodConcentrador <> ''"));
    bombas.Open();
    QSet<QString> bicos;
    for (; !bombas.Eof(); bombas.Next())
        bicos.insert(Trim(bombas.AsString(QStringLiteral("CodBico"))));
    return bicos;
}

}  // namespace

bool TemEncerrante(double encerranteFinal) {
    // NULL reads as 0; a row typed by hand or from before the concentrator
    // may hold either, and neither is a point on the totalizer.
    return std::isfinite(encerranteFinal) && encerranteFinal > 0;
}

QString SqlUltimosAbastecimentos() {
    // Sequence and register number give the order the concentrator handed
    // the fuelings over in; date and time do not (a time may have been
    // moved to a free second, the concentrator's clock may be wrong). The
    // date only bounds what is read, on both sides of the join, so that an
    // index on Data serves each.
    return QStringLiteral(
        "Select m.CodBico, m.Id, m.EncerranteFinal, "
        "Coalesce(m.Sequencia, 0) * 10000 + Coalesce(m.Id, 0) Chave "
        "From MvAbast m Inner Join "
        "(Select CodBico, Max(Coalesce(Sequencia, 0) * 10000 + Coalesce(Id, 0)) Chave "
        "From MvAbast Where Data >= :PDesde Group By CodBico) u "
        "On u.CodBico = m.CodBico And "
        "Coalesce(m.Sequencia, 0) * 10000 + Coalesce(m.Id, 0) = u.Chave "
        "Where m.Data >= :PDesde Order By 4");
}

TContinuidadeAbastecimentos::TContinuidadeAbastecimentos(TRegistroLog& log,
                                                         TObservadoresCaptura observadores)
    : m_log(log), m_observadores(std::move(observadores)) {}

void TContinuidadeAbastecimentos::Carrega(TConexao& conexao, const QDate& data) {
    // Without an index on Data every window reads the whole table: then one
    // read, of the widest.
    const bool indice = TemIndiceMvAbast(conexao);
    const QSet<QString> ligados = indice ? BicosLigados(conexao) : QSet<QString>();
    TQuery ultimos;
    ultimos.SetConnection(&conexao);
    ultimos.SetSQL(SqlUltimosAbastecimentos());
    for (int dias = indice ? JanelaInicialDias : JanelaMaximaDias;; dias *= 4) {
        ultimos.Close();
        ultimos.ParamDate(QStringLiteral("PDesde"), data.addDays(-dias));
        ultimos.Open();
        if (dias >= JanelaMaximaDias)
            break;
        QSet<QString> achados;
        for (; !ultimos.Eof(); ultimos.Next())
            achados.insert(Trim(ultimos.AsString(QStringLiteral("CodBico"))));
        if (achados.contains(ligados))
            break;
    }
    ultimos.First();
    QHash<QString, double> encerrantes;
    std::optional<int> ultimo;
    for (; !ultimos.Eof(); ultimos.Next()) {
        const double encerrante = ultimos.AsFloat(QStringLiteral("EncerranteFinal"));
        if (TemEncerrante(encerrante))
            encerrantes.insert(ultimos.AsString(QStringLiteral("CodBico")), encerrante);
        const int id = ultimos.AsInteger(QStringLiteral("Id"));
        if (RegistroValido(id))
            ultimo = id;
    }
    Inicia(ultimo, std::move(encerrantes));
}

void TContinuidadeAbastecimentos::Inicia(std::optional<int> ultimoRegistro,
                                         QHash<QString, double> encerrantes) {
    m_ultimoRegistro =
        ultimoRegistro && RegistroValido(*ultimoRegistro) ? ultimoRegistro : std::nullopt;
    m_encerrantes = std::move(encerrantes);
    m_carregado = true;
}

void TContinuidadeAbastecimentos::Entregue(int id) {
    if (!m_carregado)
        return;
    ConfereRegistro(id);
}

void TContinuidadeAbastecimentos::Gravado(const QString& codBico, int id, double litros,
                                          double encerranteFinal) {
    if (!m_carregado)
        return;
    ConfereRegistro(id);
    if (!TemEncerrante(encerranteFinal) || !std::isfinite(litros))
        return;
    const auto anterior = m_encerrantes.constFind(codBico);
    // The first fueling a nozzle ever stored has nothing to follow.
    if (anterior != m_encerrantes.cend()) {
        const double inicial = encerranteFinal - litros;
        if (std::fabs(inicial - *anterior) > ToleranciaLitros) {
            Grava(LinhaEncerrante(codBico, *anterior, inicial));
            Avisa(m_observadores, [](TObservadorCaptura& o) { o.DivergenciaEncerrante(); });
        }
    }
    m_encerrantes.insert(codBico, encerranteFinal);
}

void TContinuidadeAbastecimentos::ConfereRegistro(int id) {
    if (!RegistroValido(id))
        return;
    // The same fueling handed over again (a retry, a repeated read) is no gap.
    if (m_ultimoRegistro && *m_ultimoRegistro != id && Seguinte(*m_ultimoRegistro) != id) {
        // Back by less than the way forward through 9999: the numbering
        // started again (a board swapped, a memory cleared), nothing skipped.
        const int atras = *m_ultimoRegistro - id;
        Grava(atras > 0 && atras < UltimoRegistro - atras
                  ? LinhaReinicio(*m_ultimoRegistro, id)
                  : LinhaRegistros(Seguinte(*m_ultimoRegistro), Anterior(id)));
        Avisa(m_observadores, [](TObservadorCaptura& o) { o.Lacuna(); });
    }
    m_ultimoRegistro = id;
}

void TContinuidadeAbastecimentos::Grava(const QString& linha) {
    try {
        m_log.GravaLogErro(linha);
    } catch (...) {
        // The fueling is stored already; a log that cannot be written must
        // not undo that.
    }
}

QString TContinuidadeAbastecimentos::LinhaRegistros(int primeiro, int ultimo) {
    if (primeiro == ultimo)
        return QStringLiteral("Registro do concentrador não recebido: %1").arg(primeiro);
    return QStringLiteral("Registros do concentrador não recebidos: %1 a %2")
        .arg(primeiro)
        .arg(ultimo);
}

QString TContinuidadeAbastecimentos::LinhaReinicio(int anterior, int id) {
    return QStringLiteral(
               "Numeração dos registros do concentrador reiniciada: registro %1 "
               "depois do %2")
        .arg(id)
        .arg(anterior);
}

QString TContinuidadeAbastecimentos::LinhaEncerrante(const QString& codBico, double anterior,
                                                     double inicial) {
    const double diferenca = inicial - anterior;
    const QString texto = QStringLiteral("Divergência no bico ") + codBico +
                          QStringLiteral(": encerrante anterior ") + Litros(anterior) +
                          QStringLiteral(", inicial deste abastecimento ") + Litros(inicial);
    if (diferenca > 0)
        return texto + QStringLiteral(" (") + Litros(diferenca) +
               QStringLiteral(" litros sem abastecimento)");
    return texto + QStringLiteral(" (o encerrante recuou ") + Litros(-diferenca) +
           QStringLiteral(" litros)");
}

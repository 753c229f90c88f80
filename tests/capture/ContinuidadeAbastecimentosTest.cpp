// The continuity check: what a stream of fuelings tells about the ones the
// station never received, and the same through the capture over a real
// station database, across a restart.
#include <gtest/gtest.h>

#include <QHash>
#include <optional>
#include <variant>
#include <vector>

#include "EstacaoTeste.h"
#include "FormatSettingsTemporario.h"
#include "LogFalso.h"
#include "capture/ContinuidadeAbastecimentos.h"
#include "capture/ProcessaAbastecimento.h"
#include "tests/ImpressaoQt.h"

namespace {

// A committed fueling with its row, or a record that did not become one.
struct Gravado {
    const char* Bico;
    int Id;
    double Litros;
    double Encerrante;
};
struct Entregue {
    int Id;
};
using Evento = std::variant<Gravado, Entregue>;

TEST(ContinuidadeAbastecimentos, UmaLinhaPorLacuna) {
    const TFormatSettingsTemporario virgula{TFormatSettings()};
    const QHash<QString, double> bicos01e02{{QStringLiteral("01"), 12345.678},
                                            {QStringLiteral("02"), 500.0}};
    const struct {
        const char* Nome;
        std::optional<int> Ultimo;
        QHash<QString, double> Encerrantes;
        std::vector<Evento> Eventos;
        QStringList Linhas;
    } casos[] = {
        {"sequência limpa em dois bicos",
         42,
         bicos01e02,
         {Gravado{"01", 43, 4.322, 12350.0}, Gravado{"02", 44, 10, 510},
          Gravado{"01", 45, 1, 12351}},
         {}},
        {"registro pulado",
         42,
         bicos01e02,
         {Gravado{"01", 45, 4.322, 12350.0}},
         {QStringLiteral("Registros do concentrador não recebidos: 43 a 44")}},
        {"um só registro pulado",
         42,
         bicos01e02,
         {Entregue{44}},
         {QStringLiteral("Registro do concentrador não recebido: 43")}},
        {"salto do encerrante",
         42,
         bicos01e02,
         {Gravado{"01", 43, 10, 12360.0}},
         {QStringLiteral("Divergência no bico 01: encerrante anterior 12345,678, inicial deste "
                         "abastecimento 12350,000 (4,322 litros sem abastecimento)")}},
        {"encerrante que recua",
         42,
         bicos01e02,
         {Gravado{"02", 43, 10, 509}},
         {QStringLiteral("Divergência no bico 02: encerrante anterior 500,000, inicial deste "
                         "abastecimento 499,000 (o encerrante recuou 1,000 litros)")}},
        {"arredondamento do concentrador dentro da tolerância",
         42,
         bicos01e02,
         {Gravado{"02", 43, 10.01, 510}, Gravado{"02", 44, 9.99, 520.0}},
         {}},
        {"de 9999 para 1", 9998, {}, {Gravado{"01", 9999, 1, 1}, Gravado{"01", 1, 1, 2}}, {}},
        // A board swapped or a memory cleared: the numbering starts again.
        {"numeração que volta atrás",
         904,
         bicos01e02,
         {Gravado{"01", 800, 4.322, 12350.0}, Gravado{"01", 801, 1, 12351}},
         {QStringLiteral("Numeração dos registros do concentrador reiniciada: registro 800 "
                         "depois do 904")}},
        {"lacuna através da volta",
         9997,
         {},
         {Gravado{"01", 2, 1, 1}},
         {QStringLiteral("Registros do concentrador não recebidos: 9998 a 1")}},
        {"primeiro abastecimento de um bico, depois conferido",
         42,
         bicos01e02,
         {Gravado{"03", 43, 5, 1000}, Gravado{"03", 44, 5, 1010}},
         {QStringLiteral("Divergência no bico 03: encerrante anterior 1000,000, inicial deste "
                         "abastecimento 1005,000 (5,000 litros sem abastecimento)")}},
        {"nada gravado antes", std::nullopt, {}, {Gravado{"01", 700, 5, 1000}}, {}},
        // Dropped, kept or waiting in the journal: handed over all the same.
        {"entregue sem linha mantém a sequência",
         42,
         bicos01e02,
         {Entregue{43}, Gravado{"01", 44, 4.322, 12350.0}},
         {}},
        {"o mesmo registro de novo (tentativa seguinte)",
         42,
         bicos01e02,
         {Entregue{43}, Entregue{43}, Gravado{"01", 43, 4.322, 12350.0}},
         {}},
        // Litres of a fueling without its row are missing from MvAbast.
        {"entregue sem linha não move o encerrante",
         42,
         bicos01e02,
         {Entregue{43}, Gravado{"02", 44, 10, 520}},
         {QStringLiteral("Divergência no bico 02: encerrante anterior 500,000, inicial deste "
                         "abastecimento 510,000 (10,000 litros sem abastecimento)")}},
        {"registro fora de 1 a 9999 não conta", 42, {}, {Entregue{0}, Entregue{43}}, {}},
        // Zero is no totalizer: nothing to follow, and the one before stays.
        {"abastecimento sem encerrante",
         42,
         bicos01e02,
         {Gravado{"02", 43, 10, 0}, Gravado{"02", 44, 10, 510}},
         {}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.Nome);
        TLogFalso log;
        TContinuidadeAbastecimentos continuidade(log);
        continuidade.Inicia(c.Ultimo, c.Encerrantes);
        for (const Evento& e : c.Eventos) {
            if (const auto* g = std::get_if<Gravado>(&e))
                continuidade.Gravado(QString::fromLatin1(g->Bico), g->Id, g->Litros, g->Encerrante);
            else
                continuidade.Entregue(std::get<Entregue>(e).Id);
        }
        EXPECT_EQ(log.Erros, c.Linhas);
    }
}

TEST(ContinuidadeAbastecimentos, SemOQueVeioAntesNaoConfereNada) {
    TLogFalso log;
    TContinuidadeAbastecimentos continuidade(log);
    continuidade.Gravado(QStringLiteral("01"), 5, 1, 100);
    continuidade.Entregue(9);
    EXPECT_TRUE(log.Erros.isEmpty());
    EXPECT_FALSE(continuidade.Carregado());
}

TEST(ContinuidadeAbastecimentos, LogQueNaoGravaNaoEscapa) {
    TLogFalso log;
    log.AoGravarErro = [] { throw std::runtime_error("disco cheio"); };
    TContinuidadeAbastecimentos continuidade(log);
    continuidade.Inicia(1, {});
    EXPECT_NO_THROW(continuidade.Entregue(5));
}

// Through the capture: the values come from MvAbast before the first
// fueling is stored, a restart reads them again, and a fueling with a gap
// is stored as usual.
class ContinuidadeNaCaptura : public ::testing::Test {
  protected:
    void Reinicia() { e.NovaCaptura(); }
    // Nozzle 01 (code 1F) and 02 (code 05), one minute apart.
    void Abastece(const char* codigo, int registro, double litros, double encerrante) {
        TCampos c;
        c.Codigo = codigo;
        c.Registro = registro;
        c.Litros = litros;
        c.Encerrante = encerrante;
        c.Hora = QStringLiteral("14:%1").arg(minuto++, 2, 10, QLatin1Char('0')).toStdString();
        e.Captura->ProcessaAbastecimento(RegistroPadrao(c));
        ASSERT_EQ(e.Captura->Desfecho(), TDesfechoCaptura::Gravado);
    }
    const TFormatSettingsTemporario virgula{TFormatSettings()};
    TEstacaoTeste e;
    int minuto = 0;
};

TEST_F(ContinuidadeNaCaptura, ValoresDoBancoNoInicioEDepoisDeReiniciar) {
    Reinicia();
    Abastece("1F", 100, 10, 1010);  // first of all: nothing to follow
    Abastece("05", 101, 5, 505);    // first of nozzle 02
    Abastece("1F", 102, 10, 1020);
    EXPECT_TRUE(e.Log.Erros.isEmpty()) << e.Log.Erros.join(QLatin1Char('\n')).toStdString();

    // Started again: the last register number and the totalizers come from
    // the rows, not from the order they were stored in by date and time.
    e.Executa(QStringLiteral("UPDATE MvAbast SET Hora = '23:59:59' WHERE Id = 100"));
    Reinicia();
    Abastece("05", 103, 5, 510);
    EXPECT_TRUE(e.Log.Erros.isEmpty()) << e.Log.Erros.join(QLatin1Char('\n')).toStdString();

    Reinicia();
    Abastece("1F", 106, 10, 1040.5);
    EXPECT_EQ(e.Log.Erros,
              QStringList({QStringLiteral("Registros do concentrador não recebidos: 104 a 105"),
                           QStringLiteral("Divergência no bico 01: encerrante anterior "
                                          "1020,000, inicial deste abastecimento 1030,500 "
                                          "(10,500 litros sem abastecimento)")}));
    // Stored as usual.
    EXPECT_EQ(e.Conta(QStringLiteral("Select Count(*) N From MvAbast Where Id = 106 And "
                                     "Litragem = 10 And EncerranteFinal = 1040.5")),
              1);
}

// A row typed by hand holds 0 (or NULL) as its totalizer: no point to follow.
TEST_F(ContinuidadeNaCaptura, LinhaSemEncerranteNaoEhOAnterior) {
    for (const char* encerrante : {"0", "NULL"}) {
        SCOPED_TRACE(encerrante);
        e.Executa(QStringLiteral("DELETE FROM MvAbast"));
        e.Executa(QStringLiteral("INSERT INTO MvAbast (Data, Hora, CodBico, Id, Sequencia, "
                                 "EncerranteFinal) VALUES ('25.12.2024', '10:00:00', '01', 50, "
                                 "7, %1)")
                      .arg(QLatin1String(encerrante)));
        Reinicia();
        e.Log.Erros.clear();
        Abastece("1F", 51, 10, 1020);
        EXPECT_TRUE(e.Log.Erros.isEmpty()) << e.Log.Erros.join(QLatin1Char('\n')).toStdString();
    }
}

// A record dropped by the rules, or a nozzle the database does not know, was
// still handed over: the next register number follows it.
TEST_F(ContinuidadeNaCaptura, RegistroDescartadoNaoEhLacuna) {
    Reinicia();
    Abastece("1F", 200, 10, 1010);
    TCampos zero;
    zero.Registro = 201;
    zero.Litros = 0.004;
    e.Captura->ProcessaAbastecimento(RegistroPadrao(zero));
    TCampos semBico;
    semBico.Registro = 202;
    semBico.Codigo = "0A";
    e.Captura->ProcessaAbastecimento(RegistroPadrao(semBico));
    ASSERT_EQ(e.Log.Erros.size(), 1);  // the unknown nozzle's own line
    Abastece("1F", 203, 10, 1020);
    EXPECT_EQ(e.Log.Erros.size(), 1) << e.Log.Erros.join(QLatin1Char('\n')).toStdString();
}

// What came before is read from the rows dated from a window of days before
// the first fueling of the run on, later dates included; with an index on
// Data the window grows from one day until every wired nozzle shows up.
TEST(ContinuidadeNaJanela, SoLinhasDatadasNaJanela) {
    const TFormatSettingsTemporario virgula{TFormatSettings()};
    struct Caso {
        int DiasAntes;  // of nozzle 01's last row; negative: after the fueling
        bool Lido;
    };
    const int maximo = TContinuidadeAbastecimentos::JanelaMaximaDias;
    const Caso casos[] = {{-3, true},     {0, true},           {1, true},   {10, true},
                          {maximo, true}, {maximo + 1, false}, {400, false}};
    const QDate data(2024, 12, 25);
    for (const bool indice : {true, false}) {
        TEstacaoTeste::Opcoes opcoes;
        if (!indice)
            opcoes.SqlExtra = QStringLiteral("DROP INDEX IX_MvAbast_Slot; COMMIT;");
        TEstacaoTeste e(opcoes);
        for (const Caso& caso : casos) {
            SCOPED_TRACE(testing::Message() << "índice " << indice << ", dias " << caso.DiasAntes);
            e.Executa(QStringLiteral("DELETE FROM MvAbast"));
            e.Executa(
                QStringLiteral("INSERT INTO MvAbast (Data, Hora, CodBico, Id, Sequencia, "
                               "EncerranteFinal) VALUES ('%1', '10:00:00', '01', 50, 7, 1000)")
                    .arg(data.addDays(-caso.DiasAntes).toString(QStringLiteral("dd.MM.yyyy"))));
            // The other wired nozzles fuelled that day, with nothing to compare.
            for (const char* bico : {"02", "03", "04", "05"})
                e.Executa(QStringLiteral("INSERT INTO MvAbast (Data, Hora, CodBico, Sequencia) "
                                         "VALUES ('25.12.2024', '09:00:00', '%1', 7)")
                              .arg(QLatin1String(bico)));
            e.NovaCaptura();
            e.Log.Erros.clear();
            TCampos c;
            c.Registro = 51;
            c.Litros = 10;
            c.Encerrante = 1020;
            e.Captura->ProcessaAbastecimento(RegistroPadrao(c));
            ASSERT_EQ(e.Captura->Desfecho(), TDesfechoCaptura::Gravado);
            EXPECT_EQ(e.Log.Erros, caso.Lido
                                       ? QStringList{TContinuidadeAbastecimentos::LinhaEncerrante(
                                             QStringLiteral("01"), 1000, 1010)}
                                       : QStringList());
        }
    }
}

}  // namespace

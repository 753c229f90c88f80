#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "LogFalso.h"
#include "RelogioFixo.h"
#include "Tmpfs.h"
#include "base/CorteEnergia.h"
#include "base/Erro.h"
#include "base/ObservadorArquivos.h"
#include "base/RegistroLog.h"
#include "base/Relogio.h"
#include "capture/DiarioAbastecimentos.h"
#include "capture/RegistrosRetidos.h"
#include "tests/ImpressaoQt.h"

namespace {

class Diario : public ::testing::Test {
  protected:
    QString Arquivo(const QString& nome) const { return QDir(pasta.path()).filePath(nome); }
    QByteArray Conteudo(const QString& nome) const {
        QFile f(Arquivo(nome));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void Acrescenta(const QString& nome, const QByteArray& bytes) {
        QFile f(Arquivo(nome));
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write(bytes);
    }
    TDiarioAbastecimentos Novo() { return TDiarioAbastecimentos(pasta.path(), log, relogio); }

    QTemporaryDir pasta;
    TLogFalso log;
    TRelogioFixo relogio{QDateTime(QDate(2024, 12, 25), QTime(14, 35, 7))};
};

// What became of an entry's attempts survives a restart, also when the
// journal is rewritten clean at start-up; a state for an entry that is not
// pending is a damaged line.
TEST_F(Diario, EstadoDasTentativasSobreviveAoReinicio) {
    {
        auto diario = Novo();
        diario.Carrega();
        diario.Registra("\x01", TFormaRegistro::Padrao);
        diario.Registra("\x02", TFormaRegistro::Padrao);
        diario.AnotaEstado(1, 3, true, false);
        diario.AnotaEstado(1, 4, true, true);
        diario.AnotaEstado(2, 0, false, true);
        // The same state again writes nothing.
        diario.AnotaEstado(2, 0, false, true);
    }
    EXPECT_EQ(Conteudo(TDiarioAbastecimentos::NomeArquivo()),
              QByteArray("P 1 25/12/2024 14:35:07 S 01\r\nP 2 25/12/2024 14:35:07 S 02\r\n"
                         "T 1 3 R-\r\nT 1 4 RL\r\nT 2 0 -L\r\n"));
    Acrescenta(TDiarioAbastecimentos::NomeArquivo(), "T 9 1 R-\r\nT 2 x R-\r\n");
    struct Esperado {
        int Tentativas;
        bool Reportado;
        bool LinhaEscrita;
    };
    const Esperado esperados[] = {{4, true, true}, {0, false, true}};
    for (int rodada = 0; rodada < 2; ++rodada) {
        SCOPED_TRACE(rodada);
        auto depois = Novo();
        depois.Carrega();
        ASSERT_EQ(depois.Pendentes().size(), 2u);
        for (std::size_t i = 0; i < 2; ++i) {
            EXPECT_EQ(depois.Pendentes()[i].Tentativas, esperados[i].Tentativas) << i;
            EXPECT_EQ(depois.Pendentes()[i].Reportado, esperados[i].Reportado) << i;
            EXPECT_EQ(depois.Pendentes()[i].LinhaEscrita, esperados[i].LinhaEscrita) << i;
        }
    }
    // The first start reported the two lines it could not use, and rewrote
    // the file with one state line an entry.
    EXPECT_EQ(log.Erros.size(), 2);
    EXPECT_EQ(Conteudo(TDiarioAbastecimentos::NomeArquivo()),
              QByteArray("P 1 25/12/2024 14:35:07 S 01\r\nT 1 4 RL\r\n"
                         "P 2 25/12/2024 14:35:07 S 02\r\nT 2 0 -L\r\n"));
    // Another program's read-only view sees the same.
    const auto vista = TDiarioAbastecimentos::LePendentes(pasta.path());
    ASSERT_EQ(vista.size(), 2u);
    EXPECT_EQ(vista[0].Tentativas, 4);
}

TEST_F(Diario, EntradaSobreviveAUmReinicio) {
    const QByteArray registro("\x01\x00\xFF\x10", 4);
    {
        auto diario = Novo();
        diario.Carrega();
        diario.Registra(registro, TFormaRegistro::Padrao);
        diario.Registra("\x02", TFormaRegistro::Fid);
    }
    EXPECT_EQ(Conteudo(TDiarioAbastecimentos::NomeArquivo()),
              QByteArray("P 1 25/12/2024 14:35:07 S 0100FF10\r\nP 2 25/12/2024 14:35:07 F 02\r\n"));

    auto depois = Novo();
    depois.Carrega();
    ASSERT_EQ(depois.Pendentes().size(), 2u);
    EXPECT_EQ(depois.Pendentes()[0].Bytes, registro);
    EXPECT_EQ(depois.Pendentes()[0].Forma, TFormaRegistro::Padrao);
    EXPECT_EQ(depois.Pendentes()[1].Forma, TFormaRegistro::Fid);
    EXPECT_EQ(depois.Pendentes()[0].Lido, relogio.Agora());
    // New entries never reuse a number still in the file.
    EXPECT_EQ(depois.Registra("\x03", TFormaRegistro::Padrao), 3);
    EXPECT_TRUE(log.Erros.isEmpty());
}

TEST_F(Diario, ConcluidaNaoVoltaEArquivoEsvaziaNoFim) {
    auto diario = Novo();
    diario.Carrega();
    const auto a = diario.Registra("\x0A", TFormaRegistro::Padrao);
    const auto b = diario.Registra("\x0B", TFormaRegistro::Padrao);
    diario.Conclui(a);
    {
        auto outro = Novo();
        outro.Carrega();
        ASSERT_EQ(outro.Pendentes().size(), 1u);
        EXPECT_EQ(outro.Pendentes()[0].Numero, b);
    }
    diario.Conclui(b);
    EXPECT_FALSE(diario.TemPendentes());
    // Emptied once asked (the concentrator has nothing more), and only
    // when nothing is pending.
    diario.Registra("\x0C", TFormaRegistro::Padrao);
    diario.Esvazia();
    EXPECT_FALSE(Conteudo(TDiarioAbastecimentos::NomeArquivo()).isEmpty());
    diario.Conclui(3);
    diario.Esvazia();
    EXPECT_TRUE(Conteudo(TDiarioAbastecimentos::NomeArquivo()).isEmpty());
}

TEST_F(Diario, UltimaLinhaDanificadaEIgnoradaComLinhaNoLogDeErro) {
    Acrescenta(TDiarioAbastecimentos::NomeArquivo(),
               "P 1 25/12/2024 14:35:07 S 0A0B\r\nP 2 25/12/2024 14:3");
    auto diario = Novo();
    diario.Carrega();
    ASSERT_EQ(diario.Pendentes().size(), 1u);
    EXPECT_EQ(diario.Pendentes()[0].Bytes, QByteArray("\x0A\x0B"));
    ASSERT_EQ(log.Erros.size(), 1);
    EXPECT_TRUE(log.Erros[0].startsWith(
        QStringLiteral("Linha 2 danificada no arquivo AbastecimentosPendentes")))
        << log.Erros[0].toStdString();
    // The next entry starts on a line of its own.
    diario.Registra("\x0C", TFormaRegistro::Padrao);
    auto depois = Novo();
    depois.Carrega();
    EXPECT_EQ(depois.Pendentes().size(), 2u);
}

TEST_F(Diario, LinhasQueNaoSeLemSaoIgnoradas) {
    struct Caso {
        const char* linha;
    } casos[] = {
        {"P x 25/12/2024 14:35:07 S 0A\r\n"},   // number
        {"P 1 31/02/2024 14:35:07 S 0A\r\n"},   // date
        {"P 1 25/12/2024 14:35:07 X 0A\r\n"},   // form
        {"P 1 25/12/2024 14:35:07 S 0G\r\n"},   // hexadecimal
        {"P 1 25/12/2024 14:35:07 S 0A0\r\n"},  // odd digits
        {"lixo\r\n"},
    };
    for (const Caso& c : casos) {
        QFile::remove(Arquivo(TDiarioAbastecimentos::NomeArquivo()));
        log.Erros.clear();
        Acrescenta(TDiarioAbastecimentos::NomeArquivo(), c.linha);
        auto diario = Novo();
        diario.Carrega();
        EXPECT_FALSE(diario.TemPendentes()) << c.linha;
        EXPECT_EQ(log.Erros.size(), 1) << c.linha;
    }
}

TEST_F(Diario, RetidoVaiParaOArquivoComOMotivo) {
    auto diario = Novo();
    diario.Carrega();
    const auto n = diario.Registra(QByteArray("\x01\x02", 2), TFormaRegistro::Fid);
    diario.Retem(n, QString::fromUtf8("Código do bico inválido\r'G1'"));
    EXPECT_FALSE(diario.TemPendentes());
    EXPECT_EQ(Conteudo(TDiarioAbastecimentos::NomeArquivoRetidos()),
              QByteArray("25/12/2024 14:35:07 F 0102 C\xF3"
                         "digo do bico inv\xE1lido 'G1'\r\n"));
    auto depois = Novo();
    depois.Carrega();
    EXPECT_FALSE(depois.TemPendentes());
}

TEST_F(Diario, ArquivoQueNaoSeGravaLevantaErro) {
    TDiarioAbastecimentos diario(QDir(pasta.path()).filePath(QStringLiteral("nao-existe")), log,
                                 relogio);
    diario.Carrega();
    EXPECT_THROW(diario.Registra("\x01", TFormaRegistro::Padrao), EErro);
    EXPECT_FALSE(diario.TemPendentes());
}

// The disk fills between the check and the write of a fueling already taken
// from the concentrator: the reserve gives its room to that line. Until space
// returns, no other fueling may be taken.
TEST_F(Diario, ReservaDaLugarAoRegistroQuandoODiscoEnche) {
    TTmpfs disco(pasta.path(), 512);
    if (!disco.Montado())
        GTEST_SKIP() << "sem tmpfs aqui (" << disco.Erro() << ")";
    auto diario = Novo();
    diario.Carrega();
    ASSERT_TRUE(diario.CabeRegistro());
    EXPECT_EQ(QFileInfo(Arquivo(TDiarioAbastecimentos::NomeArquivoReserva())).size(),
              TDiarioAbastecimentos::TamanhoReserva);

    disco.Enche(0);
    const QByteArray registro(144, '\x01');
    const std::int64_t n = diario.Registra(registro, TFormaRegistro::Padrao);
    EXPECT_FALSE(QFile::exists(Arquivo(TDiarioAbastecimentos::NomeArquivoReserva())));
    EXPECT_FALSE(diario.CabeRegistro()) << "no room to set the reserve aside again";

    disco.Esvazia();
    EXPECT_TRUE(diario.CabeRegistro());
    auto relido = Novo();
    relido.Carrega();
    ASSERT_EQ(relido.Pendentes().size(), 1u);
    EXPECT_EQ(relido.Pendentes()[0].Numero, n);
    EXPECT_EQ(relido.Pendentes()[0].Bytes, registro);

    ASSERT_TRUE(disco.SomenteLeitura(true));
    EXPECT_FALSE(diario.CabeRegistro()) << "a folder that cannot be written";
    ASSERT_TRUE(disco.SomenteLeitura(false));
    EXPECT_TRUE(diario.CabeRegistro());
}

// What a power cut may leave after each write returned: every layout keeps
// the entry (or the kept record), also when the call made the file.
TEST_F(Diario, DepoisDeRegistrarOuReterNenhumCortePerdeOQueFoiGravado) {
    struct Caso {
        const char* Nome;
        bool ArquivosExistem;  // the journal and the kept records, from an earlier run
        bool Retem;
    } casos[] = {
        {"registro num diário novo", false, false},
        {"registro num diário que já existe", true, false},
        {"retido num arquivo novo", false, true},
        {"retido num arquivo que já existe", true, true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.Nome);
        QTemporaryDir p;
        if (c.ArquivosExistem) {
            for (const QString& nome : {TDiarioAbastecimentos::NomeArquivo(),
                                        TDiarioAbastecimentos::NomeArquivoRetidos()}) {
                QFile f(QDir(p.path()).filePath(nome));
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            }
        }
        TDiarioAbastecimentos diario(p.path(), log, relogio);
        diario.Carrega();
        TCorteEnergia corte(p.path());
        TObservadorArquivos* anterior = DefineObservadorArquivos(&corte);
        const auto n = diario.Registra("\x0A", TFormaRegistro::Padrao);
        if (c.Retem)
            diario.Retem(n, QStringLiteral("motivo"));
        DefineObservadorArquivos(anterior);
        for (const TCorteEnergia::TDisposicao& d : corte.Cortes()) {
            const QByteArray guardado =
                c.Retem ? d.count(TDiarioAbastecimentos::NomeArquivoRetidos())
                              ? d.at(TDiarioAbastecimentos::NomeArquivoRetidos())
                              : QByteArray()
                : d.count(TDiarioAbastecimentos::NomeArquivo())
                    ? d.at(TDiarioAbastecimentos::NomeArquivo())
                    : QByteArray();
            EXPECT_TRUE(guardado.contains(c.Retem ? "S 0A motivo" : "P 1 "))
                << guardado.toStdString();
        }
    }
}

// A flush that fails may have lost the line or not: its number is never
// given again, and the flush is not tried a second time.
TEST_F(Diario, NumeroNuncaSeRepeteQuandoASincroniaFalha) {
    class TSincroniaFalha final : public TObservadorArquivos {
      public:
        int Antes(const TChamadaArquivo& c) override {
            if (c.Operacao != TOperacaoArquivo::Sincroniza)
                return 0;
            ++Sincronias;
            return Sincronias == 1 ? EIO : 0;
        }
        void Depois(const TChamadaArquivo&) override {}
        int Sincronias = 0;
    } falha;
    auto diario = Novo();
    diario.Carrega();
    TObservadorArquivos* anterior = DefineObservadorArquivos(&falha);
    EXPECT_THROW(diario.Registra("\x01", TFormaRegistro::Padrao), EErro);
    EXPECT_EQ(falha.Sincronias, 1);
    EXPECT_EQ(diario.Registra("\x02", TFormaRegistro::Padrao), 2);
    DefineObservadorArquivos(anterior);
    EXPECT_EQ(Conteudo(TDiarioAbastecimentos::NomeArquivo()),
              QByteArray("P 1 25/12/2024 14:35:07 S 01\r\nP 2 25/12/2024 14:35:07 S 02\r\n"));
}

TEST_F(Diario, TemporariosDeUmaQuedaSaoRemovidosAoCarregar) {
    const QStringList deixados{QStringLiteral(".AbastecimentosPendentes.0a1b2c3d4e5f6"),
                               QStringLiteral(".AbastecimentosRetidos.00000000000zz")};
    const QStringList outros{QStringLiteral(".AbastecimentosPendentes.curto"),
                             QStringLiteral(".outro.0a1b2c3d4e5f6")};
    for (const QString& nome : deixados + outros)
        Acrescenta(nome, "x");
    auto diario = Novo();
    diario.Carrega();
    for (const QString& nome : deixados)
        EXPECT_FALSE(QFile::exists(Arquivo(nome))) << qPrintable(nome);
    for (const QString& nome : outros)
        EXPECT_TRUE(QFile::exists(Arquivo(nome))) << qPrintable(nome);
}

// A stored fueling ("G") is done for any other reader at once; the program
// itself looks at it again after a restart, until the file is emptied, and
// the file is emptied only after the activity log is flushed, at most once
// a minute.
TEST_F(Diario, GravadoSaiDoArquivoSoDepoisDoLogNoDisco) {
    auto diario = Novo();
    diario.Carrega();
    diario.ConcluiGravado(diario.Registra("\x01", TFormaRegistro::Padrao));
    EXPECT_FALSE(diario.TemPendentes());
    EXPECT_TRUE(TDiarioAbastecimentos::LePendentes(pasta.path()).empty());
    {
        auto reiniciado = Novo();
        reiniciado.Carrega();
        ASSERT_EQ(reiniciado.Pendentes().size(), 1u);
        EXPECT_TRUE(reiniciado.Pendentes()[0].Reexecucao);
        // Rewritten at that start, still done for the others.
        EXPECT_TRUE(TDiarioAbastecimentos::LePendentes(pasta.path()).empty());
    }

    // The flush fails: the file stays, and says why in the error log.
    log.AoSincronizar = [] { throw EErro(QStringLiteral("disco com defeito")); };
    diario.Esvazia();
    EXPECT_FALSE(Conteudo(TDiarioAbastecimentos::NomeArquivo()).isEmpty());
    EXPECT_EQ(log.Erros, QStringList{QStringLiteral("disco com defeito")});

    bool vazioAoSincronizar = false;
    log.AoSincronizar = [&] {
        vazioAoSincronizar = Conteudo(TDiarioAbastecimentos::NomeArquivo()).isEmpty();
    };
    diario.Esvazia();
    EXPECT_FALSE(vazioAoSincronizar) << "the log first";
    EXPECT_TRUE(Conteudo(TDiarioAbastecimentos::NomeArquivo()).isEmpty());

    diario.ConcluiGravado(diario.Registra("\x02", TFormaRegistro::Padrao));
    relogio.Avanca(TDiarioAbastecimentos::IntervaloEsvaziamentoS - 1);
    diario.Esvazia();
    EXPECT_FALSE(Conteudo(TDiarioAbastecimentos::NomeArquivo()).isEmpty());
    relogio.Avanca(1);
    diario.Esvazia();
    EXPECT_TRUE(Conteudo(TDiarioAbastecimentos::NomeArquivo()).isEmpty());
}

// An entry replayed after a restart is not kept a second time; the "I" line
// of a refused INSERT survives the restart.
TEST_F(Diario, ReexecucaoNaoRetemDuasVezesEGuardaOIncremento) {
    {
        auto diario = Novo();
        diario.Carrega();
        const auto n = diario.Registra("\x0A", TFormaRegistro::Padrao);
        diario.AnotaIncrementoSemLinha(n, 41, QStringLiteral("recusado\rpelo banco"));
        // Stopped after keeping it, before clearing it.
        Acrescenta(
            TDiarioAbastecimentos::NomeArquivoRetidos(),
            LinhaRegistroRetido(relogio.Agora().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")),
                                TFormaRegistro::Padrao, "\x0A", QStringLiteral("recusado")) +
                "\r\n");
    }
    EXPECT_TRUE(
        Conteudo(TDiarioAbastecimentos::NomeArquivo()).endsWith("I 1 41 recusado pelo banco\r\n"));
    auto diario = Novo();
    diario.Carrega();
    ASSERT_EQ(diario.Pendentes().size(), 1u);
    EXPECT_EQ(diario.Pendentes()[0].SequenciaAntes, 41);
    EXPECT_EQ(diario.Pendentes()[0].MotivoRecusa, QStringLiteral("recusado pelo banco"));
    EXPECT_TRUE(diario.JaRetido(1));
    diario.Retem(1, QStringLiteral("recusado"));
    EXPECT_EQ(Conteudo(TDiarioAbastecimentos::NomeArquivoRetidos()).count("\r\n"), 1);
    EXPECT_FALSE(diario.TemPendentes());
    EXPECT_TRUE(log.Erros.isEmpty());
}

// A full disk at start-up, the last line cut by a crash: the start goes on.
// With the reserve there, its room rewrites the file; without it, the file
// stays and the next line starts on a line of its own.
TEST_F(Diario, DiscoCheioNoInicioNaoImpedeACarga) {
    for (const bool reserva : {true, false}) {
        SCOPED_TRACE(reserva ? "com a reserva" : "sem a reserva");
        QFile::remove(Arquivo(TDiarioAbastecimentos::NomeArquivo()));
        log.Erros.clear();
        Acrescenta(TDiarioAbastecimentos::NomeArquivo(),
                   "P 1 25/12/2024 14:35:07 S 0A\r\nP 2 25/12/2024 14:3");
        if (reserva)
            Acrescenta(TDiarioAbastecimentos::NomeArquivoReserva(),
                       QByteArray(TDiarioAbastecimentos::TamanhoReserva, '\0'));
        TCorteEnergia disco(pasta.path());
        TObservadorArquivos* anterior = DefineObservadorArquivos(&disco);
        disco.DefineEspacoLivre(0);
        auto diario = Novo();
        EXPECT_NO_THROW(diario.Carrega());
        EXPECT_EQ(diario.Pendentes().size(), 1u);
        EXPECT_EQ(log.Erros.size(), reserva ? 1 : 2) << log.Erros.join(u'\n').toStdString();
        EXPECT_EQ(Conteudo(TDiarioAbastecimentos::NomeArquivo()).endsWith("14:3"), !reserva);
        disco.DefineEspacoLivre(std::nullopt);
        diario.Registra("\x0B", TFormaRegistro::Padrao);
        DefineObservadorArquivos(anterior);
        auto depois = Novo();
        depois.Carrega();
        ASSERT_EQ(depois.Pendentes().size(), 2u);
        EXPECT_EQ(depois.Pendentes()[1].Bytes, QByteArray("\x0B"));
    }
}

}  // namespace

// The capture with its journal against a real station database: what a
// previous run left, records that can never be stored, entries whose row is
// already there, the kept-records file, the error box across attempts, a
// link lost in the middle.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <functional>
#include <memory>
#include <utility>

#include "EstacaoTeste.h"
#include "RelogioFixo.h"
#include "base/Erro.h"
#include "base/Relogio.h"
#include "base/Win1252.h"
#include "capture/CapturaComDiario.h"
#include "capture/RegistrosRetidos.h"
#include "tests/ImpressaoQt.h"

namespace {

const QString kTodasAsLinhas = QStringLiteral("Select Count(*) N From MvAbast");

// The station of the capture tests with a journal in a folder of its own; a
// new capture over the same folder is the program started again.
class CapturaComDiario : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(QDir(e.Pasta.path()).mkpath(QStringLiteral("programa")));
        Reinicia();
    }
    void Reinicia() {
        Captura = std::make_unique<TCapturaComDiario>(e.Ambiente(), Programa(), relogio);
        Captura->CarregaPendentes();
    }
    QString Programa() const { return QDir(e.Pasta.path()).filePath(QStringLiteral("programa")); }
    QByteArray Arquivo(const QString& nome) const {
        QFile f(QDir(Programa()).filePath(nome));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QByteArray Pendentes() const { return Arquivo(TDiarioAbastecimentos::NomeArquivo()); }
    // No entry of the journal is still pending (the file itself is emptied
    // only once the concentrator has nothing more to hand over).
    bool NadaPendente() const { return TDiarioAbastecimentos::LePendentes(Programa()).empty(); }
    QByteArray Retidos() const { return Arquivo(TDiarioAbastecimentos::NomeArquivoRetidos()); }
    int Linhas() { return e.Conta(kTodasAsLinhas); }

    TEstacaoTeste e;
    TRelogioFixo relogio{QDateTime(QDate(2024, 12, 25), QTime(14, 35, 7))};
    std::unique_ptr<TCapturaComDiario> Captura;
};

TEST_F(CapturaComDiario, OQueUmaExecucaoDeixouEGravadoEUmaUltimaLinhaDanificadaSoDaUmaLinhaDeErro) {
    const QByteArray registro = BytesDe(RegistroPadrao(TCampos()));
    {
        QFile f(QDir(Programa()).filePath(TDiarioAbastecimentos::NomeArquivo()));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("P 7 25/12/2024 14:30:00 S " + registro.toHex().toUpper() +
                "\r\nP 8 25/12/2024 14:3");
    }
    Reinicia();
    ASSERT_EQ(e.Log.Erros.size(), 1);
    EXPECT_TRUE(e.Log.Erros[0].startsWith(
        QStringLiteral("Linha 2 danificada no arquivo AbastecimentosPendentes")));
    EXPECT_EQ(Linhas(), 0) << "nothing is stored before the first cycle";

    EXPECT_TRUE(Captura->RetomaPendentes());
    EXPECT_EQ(e.Conta(QStringLiteral("Select Count(*) N From MvAbast Where CodBico = '01' And "
                                     "Id = 42 And Hora = '14:35:00'")),
              1);
    EXPECT_TRUE(NadaPendente());
    EXPECT_TRUE(e.Dialogos.Caixas.empty());
    EXPECT_EQ(e.Log.Erros.size(), 1);
}

// The file keeps the lines of the fuelings just stored while more keep
// coming (a backlog drains without a new disk block at every fueling), and
// is emptied at the first read that brings nothing.
TEST_F(CapturaComDiario, ArquivoEsvaziadoNaPrimeiraLeituraVazia) {
    for (int id = 1; id <= 3; ++id) {
        TCampos campos;
        campos.Registro = id;
        Captura->ProcessaAbastecimento(RegistroPadrao(campos));
    }
    EXPECT_EQ(Linhas(), 3);
    EXPECT_TRUE(NadaPendente());
    EXPECT_EQ(Pendentes().count("\r\n"), 6) << Pendentes().toStdString();
    Captura->ProcessaAbastecimento(TAbastecimento());
    EXPECT_TRUE(Pendentes().isEmpty());
}

TEST_F(CapturaComDiario, EntradaComEtiquetaVoltaNaFormaComEtiqueta) {
    e.Estacao.DefineUsaFid(true);
    TCampos campos;
    campos.Fid = "TAG0000000000042";
    const TAbastecimentoFid registro = RegistroFid(campos);
    Captura->Diario().Registra(BytesDe(registro), TFormaRegistro::Fid);
    Reinicia();
    EXPECT_TRUE(Captura->RetomaPendentes());
    EXPECT_EQ(e.Conta(QStringLiteral("Select Count(*) N From MvAbast Where Id = 42 And "
                                     "CodFid = 'TAG0000000000042' And EncerranteFinal = 10250.5")),
              1);
    EXPECT_TRUE(Retidos().isEmpty());
    EXPECT_TRUE(NadaPendente());
}

TEST_F(CapturaComDiario, RegistroQueNuncaSeGravaVaiAosRetidosNaPrimeiraFalhaEONaoTrava) {
    struct Caso {
        const char* Codigo;
        const char* Data;
        const char* Hora;
        const char* Motivo;
    } casos[] = {
        {"G1", "25/12/2024", "14:35", "'G1' não é um valor inteiro válido"},
        {"", "25/12/2024", "14:35", "'' não é um valor inteiro válido"},
        {"1F", "31/02/2024", "14:35", "'31/02/2024' não é uma data válida"},
        {"1F", "25/12/2024", "25:61", "'25:61' não é uma hora válida"},
    };
    int id = 100;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.Motivo);
        e.Dialogos.Caixas.clear();
        e.Log.Erros.clear();
        QFile::remove(QDir(Programa()).filePath(TDiarioAbastecimentos::NomeArquivoRetidos()));
        TCampos ruim;
        ruim.Codigo = c.Codigo;
        ruim.Data = c.Data;
        ruim.Hora = c.Hora;
        ruim.Registro = ++id;
        const TAbastecimento registro = RegistroPadrao(ruim);
        Captura->ProcessaAbastecimento(registro);

        // The error box once, then straight to the kept records.
        EXPECT_EQ(e.Dialogos.Caixas.size(), 1u);
        const QString motivo = QString::fromUtf8(c.Motivo);
        EXPECT_EQ(Retidos(), "25/12/2024 14:35:07 S " + BytesDe(registro).toHex().toUpper() + ' ' +
                                 Para1252(motivo) + "\r\n");
        EXPECT_EQ(e.Log.Erros,
                  QStringList{QStringLiteral("Abastecimento guardado em AbastecimentosRetidos: ") +
                              motivo});
        EXPECT_TRUE(NadaPendente());

        EXPECT_TRUE(Captura->RetomaPendentes());
        TCampos bom;
        bom.Registro = ++id;
        Captura->ProcessaAbastecimento(RegistroPadrao(bom));
        EXPECT_EQ(e.Conta(QStringLiteral("Select Count(*) N From MvAbast Where Id = %1").arg(id)),
                  1);
        EXPECT_EQ(e.Dialogos.Caixas.size(), 1u);
    }
    EXPECT_EQ(Linhas(), 4);
}

TEST_F(CapturaComDiario, EntradaCujaLinhaJaExisteSaiSemGravarDeNovo) {
    const TCampos base;  // nozzle 01, 25/12/2024, register 42, totalizer 10250.5
    Captura->ProcessaAbastecimento(RegistroPadrao(base));
    ASSERT_EQ(Linhas(), 1);

    struct Caso {
        const char* Nome;
        TCampos Campos;
        int LinhasDepois;
    };
    TCampos quaseIgual = base, outroEncerrante = base, outroId = base, outroDia = base,
            outroBico = base, outraHora = base;
    quaseIgual.Encerrante += 0.0004;
    outroEncerrante.Encerrante += 0.001;
    outroId.Registro = 43;
    outroDia.Data = "26/12/2024";
    outroBico.Codigo = "05";
    outraHora.Hora = "15:00";  // storing may have moved the time: not compared
    const Caso casos[] = {
        {"the same fueling", base, 1},
        {"a totalizer within half a thousandth", quaseIgual, 1},
        {"another time of day", outraHora, 1},
        {"another totalizer", outroEncerrante, 2},
        {"another register number", outroId, 2},
        {"another day", outroDia, 2},
        {"another nozzle", outroBico, 2},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.Nome);
        e.Executa(
            QStringLiteral("Delete From MvAbast Where Not (Id = 42 And Data = '25.12.2024' "
                           "And CodBico = '01' And Hora = '14:35:00')"));
        const auto linhasDeLog = e.Log.Linhas.size();
        // Left by a run killed after its commit, before the entry was cleared.
        Captura->Diario().Registra(BytesDe(RegistroPadrao(c.Campos)), TFormaRegistro::Padrao);
        Reinicia();
        EXPECT_TRUE(Captura->RetomaPendentes());
        EXPECT_EQ(Linhas(), c.LinhasDepois);
        EXPECT_EQ(e.Log.Linhas.size(), linhasDeLog + std::size_t(c.LinhasDepois - 1));
        EXPECT_TRUE(NadaPendente());
        // The concentrator has nothing more: the journal forgets them.
        Captura->ProcessaAbastecimento(TAbastecimento());
        EXPECT_TRUE(Pendentes().isEmpty());
    }
    EXPECT_TRUE(e.Dialogos.Caixas.empty());
    EXPECT_TRUE(Retidos().isEmpty());
}

TEST_F(CapturaComDiario, RetidosGuardamOBicoDesconhecidoEOInsertRecusadoComOMotivo) {
    e.Executa(
        QStringLiteral("ALTER TABLE MvAbast ADD CONSTRAINT CK_Litragem CHECK (Litragem < 1000)"));
    TCampos semBico;
    semBico.Codigo = "0A";
    semBico.Registro = 9998;
    TCampos grande;
    grande.Litros = 1500;
    grande.Registro = 9999;
    const TAbastecimento registros[] = {RegistroPadrao(semBico), RegistroPadrao(grande)};
    for (const TAbastecimento& r : registros)
        Captura->ProcessaAbastecimento(r);

    // Both reported as always, once: the unknown nozzle's line, the
    // refused INSERT's box, line and sequence increment.
    ASSERT_EQ(e.Log.Erros.size(), 2);
    EXPECT_EQ(e.Log.Erros[0], QStringLiteral("O sistema não encontrou nenhum bico relacionado com "
                                             "o concentrador 010 ID: 998 Dinheiro: 25,5 Litros: "
                                             "4,25"));
    const QString recusa =
        e.Log.Erros[1].mid(e.Log.Erros[1].indexOf(QStringLiteral(" Erro: ")) + 7);
    EXPECT_TRUE(recusa.contains(QStringLiteral("CK_LITRAGEM"))) << recusa.toStdString();
    EXPECT_EQ(e.Dialogos.Caixas.size(), 1u);
    EXPECT_EQ(e.Conta(QStringLiteral("Select SequenciaAbast N From ParaPosto")), 8);

    const QByteArray esperado = "25/12/2024 14:35:07 S " + BytesDe(registros[0]).toHex().toUpper() +
                                ' ' + Para1252(e.Log.Erros[0]) + "\r\n" + "25/12/2024 14:35:07 S " +
                                BytesDe(registros[1]).toHex().toUpper() + ' ' +
                                Para1252(QString(recusa).replace(u'\n', u' ')) + "\r\n";
    EXPECT_EQ(Retidos(), esperado);
    EXPECT_TRUE(NadaPendente());

    // Never stored again: that would repeat the line and the increment.
    Reinicia();
    EXPECT_TRUE(Captura->RetomaPendentes());
    EXPECT_EQ(e.Log.Erros.size(), 2);
    EXPECT_EQ(e.Log.Linhas.size(), 1u);
    EXPECT_EQ(e.Conta(QStringLiteral("Select SequenciaAbast N From ParaPosto")), 8);
    EXPECT_EQ(Linhas(), 0);
}

TEST_F(CapturaComDiario, UmaCaixaPorAbastecimentoPorMaisTentativasQueLeve) {
    struct Caso {
        int FalhasAntes;  // attempts that fail before storing works
        bool Gravado;
    } casos[] = {{1, true}, {4, true}, {TCapturaComDiario::TentativasMaximas, false}};
    int id = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.FalhasAntes);
        e.Dialogos.Caixas.clear();
        e.Log.Erros.clear();
        e.Restauracoes = 0;
        int falhas = 0;
        // The activity log cannot be written: everything is undone.
        e.Log.AoEscrever = [&] {
            if (falhas < c.FalhasAntes) {
                ++falhas;
                throw EErro(QStringLiteral("disco cheio"));
            }
        };
        TCampos campos;
        campos.Registro = ++id;
        Captura->ProcessaAbastecimento(RegistroPadrao(campos));
        int ciclos = 0;
        while (!Captura->RetomaPendentes()) {
            ASSERT_LT(++ciclos, 100);
            EXPECT_EQ(Linhas(), id - 1);
        }
        EXPECT_EQ(falhas, c.FalhasAntes);
        EXPECT_EQ(e.Dialogos.Caixas.size(), 1u);
        EXPECT_EQ(e.Restauracoes, 1);
        EXPECT_EQ(e.Conta(QStringLiteral("Select Count(*) N From MvAbast Where Id = %1").arg(id)),
                  c.Gravado ? 1 : 0);
        if (!c.Gravado) {
            EXPECT_EQ(e.Log.Erros, QStringList{QStringLiteral("Abastecimento guardado em "
                                                              "AbastecimentosRetidos: Erro ao "
                                                              "Gravar o Abastecimento")});
            EXPECT_TRUE(Retidos().endsWith(" Erro ao Gravar o Abastecimento\r\n"));
            --id;
        }
        EXPECT_TRUE(NadaPendente());
    }
    e.Log.AoEscrever = nullptr;
}

// The program killed and started again between attempts (a watchdog, a
// power cut): the count goes on from the journal, so the fueling reaches the
// kept records after the limit instead of holding the station for ever, and
// its box comes once in all.
TEST_F(CapturaComDiario, TentativasContamAtravesDosReinicios) {
    e.Log.AoEscrever = [] { throw EErro(QStringLiteral("disco cheio")); };
    Captura->ProcessaAbastecimento(RegistroPadrao(TCampos()));
    int reinicios = 0;
    bool saiu = false;
    while (!saiu) {
        ASSERT_LT(++reinicios, TCapturaComDiario::TentativasMaximas);
        Reinicia();
        saiu = Captura->RetomaPendentes();
    }
    EXPECT_EQ(reinicios, TCapturaComDiario::TentativasMaximas - 1);
    EXPECT_EQ(e.Dialogos.Caixas.size(), 1u);
    EXPECT_EQ(e.Restauracoes, 1);
    EXPECT_TRUE(Retidos().endsWith(" Erro ao Gravar o Abastecimento\r\n"));
    EXPECT_TRUE(NadaPendente());
    EXPECT_EQ(Linhas(), 0);
    e.Log.AoEscrever = nullptr;
}

// An attempt undone after its activity-log line was written (here the
// sequence increment after register 9999 fails) leaves that line; the
// attempt that stores the fueling, in this run or after a restart, does not
// write a second one.
TEST_F(CapturaComDiario, LinhaDoLogDeUmaTentativaDesfeitaNaoSeRepete) {
    e.Executa(QStringLiteral("CREATE EXCEPTION E_Sequencia 'sequencia recusada'"));
    e.Executa(
        QStringLiteral("CREATE TRIGGER T_Sequencia FOR ParaPosto BEFORE UPDATE AS "
                       "BEGIN EXCEPTION E_Sequencia; END"));
    TCampos campos;
    campos.Registro = 9999;
    Captura->ProcessaAbastecimento(RegistroPadrao(campos));
    EXPECT_EQ(Linhas(), 0);
    EXPECT_EQ(e.Log.Linhas.size(), 1u);
    EXPECT_FALSE(Captura->RetomaPendentes());
    EXPECT_EQ(e.Log.Linhas.size(), 1u);
    EXPECT_TRUE(Pendentes().contains("T 1 2 RL\r\n")) << Pendentes().toStdString();

    e.Executa(QStringLiteral("DROP TRIGGER T_Sequencia"));
    Reinicia();
    EXPECT_TRUE(Captura->RetomaPendentes());
    EXPECT_EQ(Linhas(), 1);
    EXPECT_EQ(e.Conta(QStringLiteral("Select SequenciaAbast N From ParaPosto")), 8);
    EXPECT_EQ(e.Log.Linhas.size(), 1u);
    EXPECT_EQ(e.Dialogos.Caixas.size(), 1u);
    EXPECT_TRUE(NadaPendente());
}

TEST_F(CapturaComDiario, LigacaoPerdidaNoMeioNaoMostraCaixaEGravaDepoisUmaVezSo) {
    bool derruba = true;
    e.Log.AoEscrever = [&] {
        if (std::exchange(derruba, false))
            e.Executa(QStringLiteral(
                "Delete From Mon$Attachments Where Mon$Attachment_Id <> Current_Connection"));
    };
    Captura->ProcessaAbastecimento(RegistroPadrao(TCampos()));
    EXPECT_EQ(Captura->Captura().Desfecho(), TDesfechoCaptura::SemConexao);
    EXPECT_FALSE(e.Estacao.CnVarmeno().Connected());
    EXPECT_TRUE(e.Dialogos.Caixas.empty());
    EXPECT_EQ(e.Restauracoes, 0);
    EXPECT_EQ(Linhas(), 0);
    EXPECT_TRUE(Pendentes().startsWith("P 1 "));

    e.Estacao.CnVarmeno().Open();
    EXPECT_TRUE(Captura->RetomaPendentes());
    EXPECT_EQ(Linhas(), 1);
    EXPECT_TRUE(NadaPendente());
    EXPECT_TRUE(e.Dialogos.Caixas.empty());
    EXPECT_TRUE(e.Log.Erros.isEmpty());
}

TEST_F(CapturaComDiario, DiarioQueNaoSeGravaEDitoEOAbastecimentoAindaEGravado) {
    QFile::remove(QDir(Programa()).filePath(TDiarioAbastecimentos::NomeArquivo()));
    // A folder where the file should be: no entry can be written.
    ASSERT_TRUE(QDir(Programa()).mkdir(TDiarioAbastecimentos::NomeArquivo()));
    const TAbastecimento registro = RegistroPadrao(TCampos());
    Captura->ProcessaAbastecimento(registro);
    ASSERT_EQ(e.Log.Erros.size(), 1);
    EXPECT_TRUE(e.Log.Erros[0].startsWith(
        QStringLiteral("Abastecimento não registrado em AbastecimentosPendentes: ")));
    EXPECT_TRUE(e.Log.Erros[0].endsWith(QStringLiteral(" Registro: ") +
                                        QString::fromLatin1(BytesDe(registro).toHex().toUpper())));
    ASSERT_EQ(e.Dialogos.Caixas.size(), 1u);
    EXPECT_EQ(e.Dialogos.Caixas[0].Tipo, TTipoMensagem::Erro);
    EXPECT_EQ(e.Restauracoes, 1);
    EXPECT_EQ(Linhas(), 1);
}

// What an earlier run left when it was stopped (a kill, or a power cut that
// kept only what was flushed) is replayed doing nothing twice: each effect
// that is there already is not done again, and the one a cut took is.
TEST_F(CapturaComDiario, ReexecucaoNaoFazNadaDuasVezes) {
    e.Executa(
        QStringLiteral("ALTER TABLE MvAbast ADD CONSTRAINT CK_Litragem CHECK (Litragem < 1000)"));
    TCampos normal;  // stored at 14:35:00, sequence 7, its line "042"
    TCampos ruim;
    ruim.Codigo = "G1";
    TCampos recusado;
    recusado.Litros = 1500;
    recusado.Registro = 9999;
    // Only the journal's lines that start with these, as a cut may leave it.
    const auto deixaNoDiario = [this](std::initializer_list<const char*> inicios) {
        QByteArray fica;
        for (const QByteArray& linha : Pendentes().split('\n')) {
            for (const char* inicio : inicios) {
                if (linha.startsWith(inicio))
                    fica += linha + '\n';
            }
        }
        QFile f(QDir(Programa()).filePath(TDiarioAbastecimentos::NomeArquivo()));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(fica);
    };
    const auto semRetidos = [this] {
        QFile::remove(QDir(Programa()).filePath(TDiarioAbastecimentos::NomeArquivoRetidos()));
    };
    struct Caso {
        const char* Nome;
        std::function<void()> Deixa;
        int Linhas, LinhasLog, Retidos, Sequencia;
    } casos[] = {
        {"a linha escrita, nada confirmado",
         [&] {
             e.Log.Linhas.push_back({QStringLiteral("25/12/2024"), QStringLiteral("14:35:00"),
                                     QStringLiteral("01"), 4.25, 25.5, 6, QStringLiteral("7"),
                                     QStringLiteral("42"), QStringLiteral("031")});
             Captura->Diario().Registra(BytesDe(RegistroPadrao(normal)), TFormaRegistro::Padrao);
         },
         1, 1, 0, 7},
        {"confirmado, a linha levada pelo corte",
         [&] {
             Captura->ProcessaAbastecimento(RegistroPadrao(normal));
             e.Log.Linhas.clear();
             deixaNoDiario({"P "});
         },
         1, 1, 0, 7},
        {"retido, a entrada não concluída",
         [&] {
             Captura->ProcessaAbastecimento(RegistroPadrao(ruim));
             deixaNoDiario({"P "});
         },
         0, 0, 1, 7},
        {"INSERT recusado de 9999 confirmado, ainda não retido",
         [&] {
             Captura->ProcessaAbastecimento(RegistroPadrao(recusado));
             semRetidos();
             deixaNoDiario({"P ", "I "});
         },
         0, 1, 1, 8},
        {"INSERT recusado de 9999 anotado, não confirmado",
         [&] {
             Captura->ProcessaAbastecimento(RegistroPadrao(recusado));
             // The commit undone: the counter back, nothing kept.
             e.Executa(QStringLiteral("Update ParaPosto Set SequenciaAbast = 7"));
             semRetidos();
             deixaNoDiario({"P ", "I "});
         },
         0, 1, 1, 8},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.Nome);
        e.Executa(QStringLiteral("Delete From MvAbast"));
        e.Executa(QStringLiteral("Update ParaPosto Set SequenciaAbast = 7"));
        e.Log.Linhas.clear();
        semRetidos();
        QFile::remove(QDir(Programa()).filePath(TDiarioAbastecimentos::NomeArquivo()));
        Reinicia();
        c.Deixa();
        Reinicia();
        EXPECT_TRUE(Captura->RetomaPendentes());
        EXPECT_EQ(Linhas(), c.Linhas);
        EXPECT_EQ(int(e.Log.Linhas.size()), c.LinhasLog);
        EXPECT_EQ(Retidos().count("\r\n"), c.Retidos);
        EXPECT_EQ(e.Conta(QStringLiteral("Select SequenciaAbast N From ParaPosto")), c.Sequencia);
        EXPECT_TRUE(NadaPendente());
    }
}

// The journal and the kept records as the release before this one left
// them (made by that release: killed after six attempts at a register-9999
// fueling whose increment the database refused, a record with a nozzle
// address that is no number kept): read as that release meant them, and the
// fueling stored once, its line not written again.
TEST_F(CapturaComDiario, ArquivosDaVersaoAnteriorSaoLidosComoEraODesejo) {
    const QDir dados(QStringLiteral(COMUNICADOR_SOURCE_DIR "/tests/capture/dados/versao-anterior"));
    for (const QString& nome :
         {TDiarioAbastecimentos::NomeArquivo(), TDiarioAbastecimentos::NomeArquivoRetidos()}) {
        ASSERT_TRUE(QFile::copy(dados.filePath(nome), QDir(Programa()).filePath(nome)));
    }
    const QByteArray retidos = Retidos();
    Reinicia();
    ASSERT_EQ(Captura->Diario().Pendentes().size(), 1u);
    const TDiarioAbastecimentos::Entrada& entrada = Captura->Diario().Pendentes()[0];
    EXPECT_EQ(entrada.Numero, 3);
    EXPECT_EQ(entrada.Tentativas, 6);
    EXPECT_TRUE(entrada.Reportado);
    EXPECT_TRUE(entrada.LinhaEscrita);
    EXPECT_EQ(TAbastecimentoLido::De(entrada.Bytes, entrada.Forma).Registro, 9999);
    const std::vector<TRegistroRetido> lidos =
        LeRegistrosRetidos(QDir(Programa()).filePath(TDiarioAbastecimentos::NomeArquivoRetidos()));
    ASSERT_EQ(lidos.size(), 1u);
    EXPECT_TRUE(lidos[0].Defeito.isEmpty());
    EXPECT_EQ(lidos[0].Motivo, QStringLiteral("'G1' não é um valor inteiro válido"));

    EXPECT_TRUE(Captura->RetomaPendentes());
    EXPECT_EQ(e.Conta(QStringLiteral("Select Count(*) N From MvAbast Where Id = 9999 And "
                                     "CodBico = '02'")),
              1);
    EXPECT_TRUE(e.Log.Linhas.empty()) << "its line was written by the earlier release";
    EXPECT_TRUE(e.Dialogos.Caixas.empty()) << "and its box shown";
    EXPECT_EQ(e.Conta(QStringLiteral("Select SequenciaAbast N From ParaPosto")), 8);
    EXPECT_TRUE(NadaPendente());
    EXPECT_EQ(Retidos(), retidos);
    EXPECT_TRUE(e.Log.Erros.isEmpty());
}

}  // namespace

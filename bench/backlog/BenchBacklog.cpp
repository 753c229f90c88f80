// A backlog drained: the concentrator holds N fuelings (a weekend with the
// computer off) when the program starts. The real core runs on its own
// event loop (the main window offscreen, the driver over the simulated
// library, the capture with its journal, status publishing on, an embedded
// database with forced writes) until every one is stored; the time is set
// against the physical floor measured in the same run on the same disk: per
// fueling one MvAbast row inserted and committed with a prepared statement,
// and one journal-sized line appended and flushed.
//
// The stand-in library keeps its whole state in a file it rewrites and
// flushes at every call, which no concentrator does; the time spent inside
// its calls is measured apart, and the ratio is the program's own time (the
// drain less the library's) against the floor.
//
//   bench_backlog [FUELINGS]     (default 1000; run from a folder on a real disk)
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "BancoTeste.h"
#include "DialogosRoteiro.h"
#include "PisoInsert.h"
#include "app/MonitorEstacao.h"
#include "app/Programa.h"
#include "base/FormatSettings.h"
#include "concentrator/ClassCompanyTec.h"
#include "concentrator/ClassConcentrador.h"
#include "data/EncerramentoBanco.h"

namespace {
using Relogio = std::chrono::steady_clock;

double Segundos(Relogio::duration d) {
    return std::chrono::duration<double>(d).count();
}

// The driver with the time spent inside each call added up.
class TConcentradorCronometrado final : public TConcentrador {
    template <typename F>
    auto Mede(F&& f) -> decltype(f()) {
        struct TSoma {
            Relogio::time_point Inicio;
            Relogio::duration& Gasto;
            ~TSoma() { Gasto += Relogio::now() - Inicio; }
        } soma{Relogio::now(), m_gasto};
        return f();
    }

  public:
    TConcentradorCronometrado(std::unique_ptr<TConcentrador> real, Relogio::duration& gasto)
        : m_real(std::move(real)), m_gasto(gasto) {}

    QString GetLeStatus() override {
        return Mede([&] { return m_real->GetLeStatus(); });
    }
    QString FGetStStatusBico() override {
        return Mede([&] { return m_real->FGetStStatusBico(); });
    }
    void FBloqueiaBico(const QString& b) override {
        Mede([&] { m_real->FBloqueiaBico(b); });
    }
    void FLiberaBico(const QString& b) override {
        Mede([&] { m_real->FLiberaBico(b); });
    }
    QByteArray GetLeVisualizacao() override {
        return Mede([&] { return m_real->GetLeVisualizacao(); });
    }
    TAbastecimento GetLeAbastecimento() override {
        return Mede([&] { return m_real->GetLeAbastecimento(); });
    }
    TAbastecimentoFid GetLeAbastecimentoFID() override {
        return Mede([&] { return m_real->GetLeAbastecimentoFID(); });
    }
    void ConsultaEncerrante(const QString& b, TLeituraEncerrante& d) override {
        Mede([&] { m_real->ConsultaEncerrante(b, d); });
    }
    void LerEncerrante(char t, const QString& b) override {
        Mede([&] { m_real->LerEncerrante(t, b); });
        Encerrante = m_real->Encerrante;
    }
    void AlteraPrecoBico(const QString& b, std::uint8_t m, double p) override {
        Mede([&] { m_real->AlteraPrecoBico(b, m, p); });
    }
    void PCarregaDllConcentrador() override { m_real->PCarregaDllConcentrador(); }
    bool InicializaSerial(std::uint8_t p) override { return m_real->InicializaSerial(p); }
    double PrecoUnitario(const QString& b) override {
        return Mede([&] { return m_real->PrecoUnitario(b); });
    }
    void FinalizaSerial() override { m_real->FinalizaSerial(); }
    void AcertaDataHora() override { m_real->AcertaDataHora(); }

  private:
    std::unique_ptr<TConcentrador> m_real;
    Relogio::duration& m_gasto;
};
}  // namespace

int Roda(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    InicializaFormatSettings();
    QApplication aplicacao(argc, argv);
    aplicacao.setQuitOnLastWindowClosed(false);
    const int total = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;

    QTemporaryDir pasta(QDir::currentPath() + QStringLiteral("/bench-backlog-XXXXXX"));
    const QString programa = pasta.filePath(QStringLiteral("programa")) + u'/';
    const QString trabalho = pasta.filePath(QStringLiteral("trabalho")) + u'/';
    const QString estado = pasta.filePath(QStringLiteral("sim"));
    for (const QString& d : {programa, trabalho, estado})
        QDir().mkpath(d);
    QFile::copy(QStringLiteral(COMPANYTEC_SIM_LIB), programa + QStringLiteral("libCompanytec.so"));
    qputenv("COMPANYTEC_SIM_DIR", QFile::encodeName(estado));
    // Each pump at the price the demo database registers for its nozzle.
    const QStringList precos[] = {
        {QStringLiteral("preco"), QStringLiteral("004"), QStringLiteral("5.899")},
        {QStringLiteral("preco"), QStringLiteral("005"), QStringLiteral("3.999")},
        {QStringLiteral("preco"), QStringLiteral("068"), QStringLiteral("6.199")},
        {QStringLiteral("fila"), QString::number(total), QStringLiteral("004,005,068")}};
    bool simuladorPronto = true;
    for (const QStringList& comando : precos)
        simuladorPronto =
            simuladorPronto && QProcess::execute(QStringLiteral(SIMCONC_PATH), comando) == 0;
    if (!simuladorPronto) {
        std::fprintf(stderr, "simconc falhou\n");
        return 1;
    }
    if (qEnvironmentVariableIntValue("SEM_METRICAS") == 1) {
        QFile ini(programa + QStringLiteral("VarmenoECF.INI"));
        ini.open(QIODevice::WriteOnly);
        ini.write("[MONITORAMENTO]\r\nMETRICAS=N\r\n");
    }
    const QString banco = CriaBancoTeste(pasta.filePath(QStringLiteral("db")), true,
                                         QStringLiteral("estacao.fdb"), true);
    {
        QFile ini(trabalho + QStringLiteral("Caminho.ini"));
        ini.open(QIODevice::WriteOnly);
        ini.write("[DATABASEESTOQUE]\r\nCAMINHO=" + banco.toUtf8() + "\r\nUSUARIO=SYSDBA\r\n");
    }

    TDialogosRoteiro dialogos;
    TRelogioSistema relogio;
    TConfiguracaoPrograma configuracao;
    configuracao.Dialogos = &dialogos;
    configuracao.Relogio = &relogio;
    configuracao.DiretorioPrograma = programa;
    configuracao.DiretorioTrabalho = trabalho;
    configuracao.EsperaLigaBancoMs = 0;
    configuracao.UsaBandeja = false;
    configuracao.Supervisor = TSupervisor::TAmbiente{};
    Relogio::duration biblioteca{};
    configuracao.FabricaConcentrador = [&biblioteca, programa]() -> std::unique_ptr<TConcentrador> {
        return std::make_unique<TConcentradorCronometrado>(std::make_unique<TCompanyTec>(programa),
                                                           biblioteca);
    };

    Relogio::duration drenagem{};
    quint64 gravados = 0;
    {
        TPrograma aplicativo(std::move(configuracao));
        aplicativo.Inicia();
        TMenuPrin& janela = aplicativo.Janela();
        const TMonitorEstacao& monitor = aplicativo.Comunicador().Monitor();
        // The first read comes a second after start-up, as always; the drain
        // is timed from it.
        TCicloLeitura& ciclo = aplicativo.Comunicador().Ciclo();
        QTimer::singleShot(0, &janela, [&ciclo] { ciclo.DisparoLeConcentrador(); });
        const auto inicio = std::chrono::steady_clock::now();
        QTimer vigia;
        QObject::connect(&vigia, &QTimer::timeout, [&] {
            if (monitor.Metricas().Gravados >= quint64(total) ||
                std::chrono::steady_clock::now() - inicio > std::chrono::minutes(30))
                QCoreApplication::exit(0);
        });
        vigia.start(5);
        QCoreApplication::exec();
        drenagem = std::chrono::steady_clock::now() - inicio;
        gravados = monitor.Metricas().Gravados;
        janela.close();
    }

    // The floor, on the same database file and the same disk.
    Relogio::duration piso{};
    {
        TPisoInsert insercao(banco);
        TPisoDiario diario(pasta.filePath(QStringLiteral("piso-diario")));
        const auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < total; ++i) {
            insercao.Executa(i);
            if (!diario.Executa()) {
                std::fprintf(stderr, "o piso do diário falhou\n");
                return 1;
            }
        }
        piso = std::chrono::steady_clock::now() - t0;
    }
    EncerraBanco();

    const Relogio::duration proprio = drenagem - biblioteca;
    std::printf(
        "fila de %d abastecimentos: %llu gravados em %.2f s (%.2f ms cada); caixas: %zu\n"
        "dentro da biblioteca simulada: %.2f s (%.2f ms por abastecimento)\n"
        "do programa: %.2f s (%.2f ms cada)\n"
        "piso (INSERT preparado + commit, linha do diário + fdatasync): %.2f s (%.2f ms cada)\n"
        "razão do programa ao piso: %.2f (meta: no máximo 3); com a biblioteca: %.2f\n",
        total, static_cast<unsigned long long>(gravados), Segundos(drenagem),
        Segundos(drenagem) * 1000.0 / total, dialogos.Caixas.size(), Segundos(biblioteca),
        Segundos(biblioteca) * 1000.0 / total, Segundos(proprio),
        Segundos(proprio) * 1000.0 / total, Segundos(piso), Segundos(piso) * 1000.0 / total,
        Segundos(proprio) / Segundos(piso), Segundos(drenagem) / Segundos(piso));
    return gravados >= quint64(total) ? 0 : 1;
}

int main(int argc, char** argv) {
    try {
        return Roda(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "erro desconhecido\n");
    }
    return 1;
}

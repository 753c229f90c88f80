#include <unistd.h>

#include <QCoreApplication>
#include <QObject>
#include <QTimer>
#include <clocale>
#include <cstdio>

#include "app/ContaRecusada.h"
#include "app/Inicializacao.h"
#include "app/LogArquivos.h"
#include "app/Programa.h"
#include "app/SinaisTermino.h"
#include "app/TravaExecucao.h"
#include "base/Erro.h"
#include "base/FormatSettings.h"
#include "base/Relogio.h"
#include "data/EncerramentoBanco.h"
#include "ui/Aplicacao.h"
#include "ui/DialogosQt.h"

namespace {

// One line in the error log beside the program, before the program exists.
void GravaLogErro(const QString& texto) {
    const TRelogioSistema relogio;
    TLogArquivos log(relogio, QCoreApplication::applicationDirPath());
    log.GravaLogErro(texto);
}

// A service manager started this process: nobody may be at the screen.
bool SobSupervisor() {
    return !qEnvironmentVariableIsEmpty("NOTIFY_SOCKET");
}

int Executa() {
    // Installed first: a request to end during start-up is acted on there.
    TSinaisTermino sinais;

    // Held while the program runs. A second copy beside it (autostart and a
    // manual start) would share the journal, the logs and the serial port.
    TTravaExecucao trava(QCoreApplication::applicationDirPath());
    {
        TDialogosQt dialogos;
        QTimer vigia;
        QObject::connect(&vigia, &QTimer::timeout, [&dialogos] {
            if (TSinaisTermino::Pedido())
                dialogos.InterrompeCaixa();
        });
        vigia.start(100);
        const QString recusa =
            MotivoContaRecusada(::geteuid(), QCoreApplication::applicationDirPath());
        if (!recusa.isEmpty()) {
            try {
                GravaLogErro(recusa);
            } catch (...) {
                std::fprintf(stderr, "%s\n", recusa.toLocal8Bit().constData());
            }
            if (!SobSupervisor())
                dialogos.MensagemComPrazo(TTipoMensagem::Erro, recusa, TBotoes::Ok,
                                          TInicializacao::PrazoCaixaS, TResposta::Ok);
            return TInicializacao::CodigoFalhaConfiguracao;
        }
        if (OutraCopiaEmExecucao(trava, TAvisoOutraCopia{.Dialogos = dialogos,
                                                         .GravaLogErro = GravaLogErro,
                                                         .SemTela = SobSupervisor(),
                                                         .PrazoS = TInicializacao::PrazoCaixaS}))
            return TInicializacao::CodigoFalhaConfiguracao;
    }

    const QString versao = QStringLiteral("v15.02ad");
    int codigo = 0;
    {
        TConfiguracaoPrograma configuracao;
        configuracao.Versao = versao;
        configuracao.Termino = &TSinaisTermino::Pedido();
        TPrograma programa(std::move(configuracao));
        programa.Inicia();
        programa.DefineVersao(versao);

        QObject::connect(&sinais, &TSinaisTermino::Termino, &programa.Janela(),
                         &TMenuPrin::Sair1Click);
        sinais.Ativa();

        programa.MostraInicial();
        codigo = programa.Executa();
    }
    // The window has closed its connection: the engine's threads stop now,
    // before the process's own exit handlers run.
    EncerraBanco();
    return codigo;
}

// What escaped everything else: said where the station's IT person looks,
// never a silent abort.
int FalhaInesperada(const QString& texto) {
    const QString linha = QStringLiteral("Erro na inicialização: ") + texto;
    std::fprintf(stderr, "%s\n", linha.toLocal8Bit().constData());
    try {
        GravaLogErro(linha);
    } catch (...) {
        // stderr has it; the service manager keeps that.
    }
    return TInicializacao::CodigoFalhaInicio;
}

}  // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    InicializaFormatSettings();

    TAplicacao aplicacao(argc, argv);
    // The application object sets the locale again; number conversions of
    // the C library must stay independent of it.
    std::setlocale(LC_NUMERIC, "C");
    // Message boxes come and go while the window sits in the tray.
    aplicacao.setQuitOnLastWindowClosed(false);

    try {
        return Executa();
    } catch (const std::exception& e) {
        return FalhaInesperada(MensagemDe(e));
    } catch (...) {
        return FalhaInesperada(QStringLiteral("Erro desconhecido"));
    }
}

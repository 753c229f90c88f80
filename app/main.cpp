#include <QCoreApplication>
#include <QObject>
#include <clocale>

#include "app/Programa.h"
#include "app/SinaisTermino.h"
#include "app/TravaExecucao.h"
#include "base/FormatSettings.h"
#include "data/EncerramentoBanco.h"
#include "ui/Aplicacao.h"
#include "ui/DialogosQt.h"

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    InicializaFormatSettings();

    TAplicacao aplicacao(argc, argv);
    // The application object sets the locale again; number conversions of
    // the C library must stay independent of it.
    std::setlocale(LC_NUMERIC, "C");
    // Message boxes come and go while the window sits in the tray.
    aplicacao.setQuitOnLastWindowClosed(false);

    // Held while the program runs. A second copy beside it (autostart and a
    // manual start) would share the journal, the logs and the serial port.
    TTravaExecucao trava(QCoreApplication::applicationDirPath());
    {
        TDialogosQt dialogos;
        if (OutraCopiaEmExecucao(trava, dialogos))
            return 0;
    }

    // Installed before start-up, handled once it has finished.
    TSinaisTermino sinais;

    const QString versao = QStringLiteral("v15.02ad");
    int codigo = 0;
    {
        TConfiguracaoPrograma configuracao;
        configuracao.Versao = versao;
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

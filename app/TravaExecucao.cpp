#include "app/TravaExecucao.h"

#include <sys/file.h>

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstring>

#include "base/Arquivo.h"
#include "base/Dialogos.h"
#include "base/Erro.h"

TTravaExecucao::TTravaExecucao(const QString& diretorio)
    : m_caminho(QDir(diretorio).filePath(NomeArquivo())) {}

TTravaExecucao::~TTravaExecucao() {
    Libera();
}

bool TTravaExecucao::Adquire() {
    if (m_arquivo)
        return true;
    // Not inherited by a program started from here (the layer opens every
    // file close-on-exec): it would hold the lock after this one ended.
    std::optional<TArquivo> arquivo;
    try {
        arquivo = TArquivo::Abre(m_caminho, TAbertura::Trava);
    } catch (const EErroGravacao& e) {
        throw EArquivoInutilizavel(m_caminho, CausaFalhaArquivo(m_caminho, e.Erro()));
    }
    int r;
    do {
        r = ::flock(arquivo->Descritor(), LOCK_EX | LOCK_NB);
    } while (r != 0 && errno == EINTR);
    if (r != 0) {
        const int erro = errno;
        if (erro == EWOULDBLOCK)
            return false;
        throw EArquivoInutilizavel(m_caminho, CausaFalhaArquivo(m_caminho, erro));
    }
    m_arquivo = std::move(arquivo);
    return true;
}

void TTravaExecucao::Libera() {
    // Closing the descriptor lets the lock go; the file stays for the next.
    m_arquivo.reset();
}

bool OutraCopiaEmExecucao(TTravaExecucao& trava, const TAvisoOutraCopia& aviso) {
    QString texto = QStringLiteral("O comunicador já está em execução.");
    try {
        if (trava.Adquire())
            return false;
    } catch (const EErro& e) {
        // Without its lock nothing keeps a second copy from sharing the
        // journal and the serial port: a person mends the file first.
        texto = e.Mensagem() + QStringLiteral(". O comunicador não inicia sem ele.");
    }
    try {
        if (aviso.GravaLogErro)
            aviso.GravaLogErro(texto);
    } catch (...) {
        // The box and the exit code still tell it.
    }
    if (!aviso.SemTela)
        aviso.Dialogos.MensagemComPrazo(TTipoMensagem::Informacao, texto, TBotoes::Ok, aviso.PrazoS,
                                        TResposta::Ok);
    return true;
}

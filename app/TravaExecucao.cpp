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
        throw EErro(QStringLiteral("Não foi possível abrir o arquivo ") + m_caminho +
                    QStringLiteral(": ") + e.Motivo());
    }
    int r;
    do {
        r = ::flock(arquivo->Descritor(), LOCK_EX | LOCK_NB);
    } while (r != 0 && errno == EINTR);
    if (r != 0) {
        const int erro = errno;
        if (erro == EWOULDBLOCK)
            return false;
        throw EErro(QStringLiteral("Não foi possível travar o arquivo ") + m_caminho +
                    QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(erro)));
    }
    m_arquivo = std::move(arquivo);
    return true;
}

void TTravaExecucao::Libera() {
    // Closing the descriptor lets the lock go; the file stays for the next.
    m_arquivo.reset();
}

bool OutraCopiaEmExecucao(TTravaExecucao& trava, const TAvisoOutraCopia& aviso) {
    try {
        if (trava.Adquire())
            return false;
    } catch (const EErro&) {
        return false;
    }
    const QString texto = QStringLiteral("O comunicador já está em execução.");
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

/*
 * Checks the concentrator library in the program's folder, one step at a time. It tests whether
 * the file exists, whether it is a regular file, whether only root can change it, whether it loads
 * and whether every entry in companytec::NomesEntradas resolves. Any failure except the ownership
 * one stops the check, because the later steps would be meaningless. Faults that only a person can
 * fix carry CodigoFalhaConfiguracao.
 */
#include "verifica/VerificaBiblioteca.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <QDir>
#include <QFile>
#include <QStringList>

#include "app/Inicializacao.h"
#include "concentrator/ClassCompanyTec.h"
#include "concentrator/CompanytecApi.h"
#include "verifica/Verificacao.h"

void VerificaBiblioteca(const QString& diretorioPrograma, TVerificacao& v) {
    const QString assunto = QStringLiteral("biblioteca do concentrador");
    const QString caminho = QDir(diretorioPrograma).filePath(TCompanyTec::NomeBiblioteca());
    const QByteArray nativo = QFile::encodeName(caminho);
    constexpr int kSoUmaPessoa = TInicializacao::CodigoFalhaConfiguracao;

    struct stat info {};
    // lstat does not follow a symbolic link, so a link is seen as itself and fails the
    // regular-file test.
    if (lstat(nativo.constData(), &info) != 0) {
        v.Falha(assunto, caminho + QStringLiteral(" não existe"),
                QStringLiteral("copie a biblioteca do fabricante, como root: install -o root "
                               "-g root -m 0644 libCompanytec.so ") +
                    diretorioPrograma + u'.',
                kSoUmaPessoa);
        return;
    }
    if (!S_ISREG(info.st_mode)) {
        v.Falha(assunto, caminho + QStringLiteral(" não é um arquivo comum (um link ou uma pasta)"),
                QStringLiteral("apague-o e copie a biblioteca do fabricante, como root."),
                kSoUmaPessoa);
        return;
    }
    // The owner must be root and neither group nor others may write. Mode 0644 passes, while 0664
    // fails. This step does not return, so loading is still tested.
    if (info.st_uid != 0 || (info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        v.Falha(assunto, caminho + QStringLiteral(" não é só do root: outra conta pode trocá-la"),
                QStringLiteral("chown root:root ") + caminho + QStringLiteral("; chmod 0644 ") +
                    caminho + u'.');
    }

    // RTLD_NOW resolves every symbol at load time, so missing dependencies show up here instead of
    // on a later call. RTLD_LOCAL keeps the library's symbols out of the global namespace.
    void* modulo = dlopen(nativo.constData(), RTLD_NOW | RTLD_LOCAL);
    if (modulo == nullptr) {
        v.Falha(assunto,
                caminho + QStringLiteral(" não carrega: ") + QString::fromLocal8Bit(dlerror()),
                QStringLiteral("use a biblioteca do fabricante para Linux desta arquitetura."),
                kSoUmaPessoa);
        return;
    }
    QStringList faltam;
    // Each entry is looked up by name. Every missing one is listed, not just the first.
    for (const char* nome : companytec::NomesEntradas) {
        if (dlsym(modulo, nome) == nullptr)
            faltam << QString::fromLatin1(nome);
    }
    // The library stays loaded, as in the program: some libraries do not
    // survive being unloaded.
    if (faltam.isEmpty())
        v.Ok(assunto,
             caminho +
                 QStringLiteral(": carrega, com as %1 entradas").arg(companytec::NumeroEntradas));
    else
        v.Falha(
            assunto,
            caminho + QStringLiteral(": faltam as entradas ") + faltam.join(QStringLiteral(", ")),
            QStringLiteral("use a versão da biblioteca que o fabricante indica para este "
                           "programa."),
            // Start-up opens the serial port; the others fail when called.
            faltam.contains(QStringLiteral("InicializaSerial")) ? kSoUmaPessoa : 0);
}

/*
 * Supplies the screen environment's accessors and fallbacks. Driver and CnVarmeno raise EErro when
 * their piece is absent. Reporta tries the injected report first, then the general report, then
 * stderr, while LogErro tries the injected log and then stderr. Executa turns anything an action
 * raises into a report, and QuandoForaDoCiclo hands the action to ForaDoCiclo or runs it at once.
 */
#include "screens/AmbienteTela.h"

#include <cstdio>

#include "base/Erro.h"
#include "concentrator/ClassConcentrador.h"
#include "ui/RelatorioErro.h"

TConcentrador& TAmbienteTela::Driver() const {
    // An empty Concentrador function and one that returns null both lead to the same EErro.
    TConcentrador* c = Concentrador ? Concentrador() : nullptr;
    if (c == nullptr)
        throw EErro(QStringLiteral("O concentrador não está disponível."));
    return *c;
}

TConexao& TAmbienteTela::CnVarmeno() const {
    if (Conexao == nullptr)
        throw EErro(QStringLiteral("A conexão com o banco de dados não está disponível."));
    return *Conexao;
}

void TAmbienteTela::Reporta(const QString& texto) const {
    if (ReportaErro) {
        ReportaErro(texto);
        return;
    }
    if (TRelatorioErro* geral = TRelatorioErro::Geral()) {
        geral->Reporta(texto);
        return;
    }
    // The last resort, used when there is neither an injected report nor a general one.
    std::fprintf(stderr, "%s\n", texto.toLocal8Bit().constData());
}

void TAmbienteTela::LogErro(const QString& texto) const {
    if (GravaLogErro) {
        GravaLogErro(texto);
        return;
    }
    std::fprintf(stderr, "%s\n", texto.toLocal8Bit().constData());
}

void TAmbienteTela::Executa(const std::function<void()>& acao) const {
    try {
        acao();
    } catch (const std::exception& e) {
        // MensagemDe gets the text from the exception; anything not derived from std::exception
        // gets the unknown-error text.
        Reporta(MensagemDe(e));
    } catch (...) {
        Reporta(TextoErroDesconhecido());
    }
}

void TAmbienteTela::QuandoForaDoCiclo(std::function<void()> acao) const {
    if (ForaDoCiclo)
        ForaDoCiclo(std::move(acao));
    else
        acao();
}

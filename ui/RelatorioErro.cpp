/*
 * Shows error messages through TDialogos, falling back to the error log. Only one message box is
 * open at a time. A report that arrives while a box is open, or one whose box throws, is only
 * logged. Executa runs an action and reports whatever it throws. Geral returns the program-wide
 * instance set by DefineGeral, or null before it is set.
 */
#include "ui/RelatorioErro.h"

#include <QScopeGuard>

#include "base/Dialogos.h"
#include "base/Erro.h"
#include "base/RegistroLog.h"

namespace {
TRelatorioErro* g_geral = nullptr;
}

QString TextoErroDesconhecido() {
    return QStringLiteral("Erro desconhecido.");
}

TRelatorioErro::TRelatorioErro(TDialogos& dialogos, TRegistroLog* log)
    : m_dialogos(dialogos), m_log(log) {}

TRelatorioErro* TRelatorioErro::Geral() {
    return g_geral;
}
void TRelatorioErro::DefineGeral(TRelatorioErro* relatorio) {
    g_geral = relatorio;
}

void TRelatorioErro::Registra(const QString& texto) {
    RegistraErro(m_log, texto);
}

void TRelatorioErro::Reporta(const QString& texto) {
    if (m_aberta) {
        Registra(texto);
        return;
    }
    m_aberta = true;
    // The guard clears the flag on every way out, so a box that throws does not block later boxes.
    const auto fecha = qScopeGuard([this] { m_aberta = false; });
    try {
        m_dialogos.Erro(texto);
    } catch (...) {
        Registra(texto);
    }
}

void TRelatorioErro::Reporta(const std::exception& e) {
    Reporta(MensagemDe(e));
}

void TRelatorioErro::Executa(const std::function<void()>& acao) {
    try {
        acao();
    } catch (const std::exception& e) {
        Reporta(e);
    } catch (...) {
        Reporta(TextoErroDesconhecido());
    }
}

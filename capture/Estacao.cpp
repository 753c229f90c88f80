/*
 * Builds the station's datasets as children of this object, names them and gives the two ParaPosto
 * queries their SQL. Abre then connects when needed, binds every dataset to the one connection and
 * opens both queries. CampoParaPosto reads a column, giving empty text when there is nothing to
 * read.
 */
#include "capture/Estacao.h"

#include "data/Bde.h"
#include "data/DataSet.h"

QString SqlParaPosto() {
    return QStringLiteral(
        "Select SequenciaAbast, AcertaDataConc, PortaConc, ImpreDescBico, UsaConcentrador, "
        "CorrigeLitragem, visualizastatusbomba\r\nFrom ParaPosto");
}

QString SqlSequenciaAbast() {
    return QStringLiteral("Select SequenciaAbast From ParaPosto");
}

TEstacao::TEstacao(QObject* dono)
    : QObject(dono),
      m_paraPosto(new TQuery(this)),
      m_sequenciaAbast(new TQuery(this)),
      m_bombas(new TQuery(this)),
      m_mvAbast(new TDataSet(this)) {
    m_paraPosto->setObjectName(QStringLiteral("ParaPosto"));
    m_sequenciaAbast->setObjectName(QStringLiteral("SequenciaAbast"));
    m_bombas->setObjectName(QStringLiteral("Bombas"));
    m_mvAbast->setObjectName(QStringLiteral("MvAbast"));
    m_paraPosto->SetSQL(SqlParaPosto());
    m_sequenciaAbast->SetSQL(SqlSequenciaAbast());
}

// The connection goes first: it frees the datasets' statements and lets
// them know, and the datasets go with the QObject.
TEstacao::~TEstacao() = default;

void TEstacao::LigaDataSets() {
    ::LigaDataSets(this, m_cnVarmeno);
}

void TEstacao::AbreParaPosto() {
    m_paraPosto->Open();
}

void TEstacao::AbreSequenciaAbast() {
    m_sequenciaAbast->Open();
}

void TEstacao::Abre() {
    // Opening only when closed means calling Abre on a station already connected keeps its
    // connection.
    if (!m_cnVarmeno.Connected())
        m_cnVarmeno.Open();
    // Binding comes before either Open, since datasets must be closed to be bound.
    LigaDataSets();
    AbreParaPosto();
    AbreSequenciaAbast();
}

QString TEstacao::CampoParaPosto(const QString& nome) const {
    if (!m_paraPosto->Active() || m_paraPosto->IsEmpty())
        return QString();
    return m_paraPosto->AsString(nome);
}

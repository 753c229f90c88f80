#pragma once

#include <QObject>
#include <QString>

#include "data/Conexao.h"

class TDataSet;
class TQuery;

// The station parameters ParaPosto is opened with at start-up and reopened
// with once the sequence has moved.
QString SqlParaPosto();
// The sequence counter SequenciaAbast, read at start-up.
QString SqlSequenciaAbast();

// The station's database as the program keeps it open: the one connection
// CnVarmeno and the four long-lived datasets, which are this object's
// direct children so that LigaDataSets binds every one of them, and the FID
// switch. The main window, the kept-records tool, the benchmarks and the
// test stations each hold one.
class TEstacao final : public QObject {
    Q_OBJECT
  public:
    explicit TEstacao(QObject* dono = nullptr);
    ~TEstacao() override;
    Q_DISABLE_COPY_MOVE(TEstacao)

    TConexao& CnVarmeno() { return m_cnVarmeno; }
    const TConexao& CnVarmeno() const { return m_cnVarmeno; }
    TQuery& ParaPosto() { return *m_paraPosto; }
    TQuery& SequenciaAbast() { return *m_sequenciaAbast; }
    TQuery& Bombas() { return *m_bombas; }
    TDataSet& MvAbast() { return *m_mvAbast; }

    // Binds the datasets to CnVarmeno; they must be closed.
    void LigaDataSets();
    // The station parameters, opened once and kept open (they are read by
    // every cycle); the sequence counter, read once (storing counts on from
    // it and moves it with one UPDATE).
    void AbreParaPosto();
    void AbreSequenciaAbast();
    // Connects when closed, binds and opens both: a station ready to store.
    void Abre();

    // A column of ParaPosto's current row as text; empty when the dataset
    // is closed or has no row.
    QString CampoParaPosto(const QString& nome) const;

    // Fuelings are read in the FID form; set by start-up from
    // VarmenoECF.INI, read at every fueling.
    bool UsaFid() const { return m_usaFid; }
    void DefineUsaFid(bool usaFid) { m_usaFid = usaFid; }

  private:
    TConexao m_cnVarmeno;
    TQuery* m_paraPosto;
    TQuery* m_sequenciaAbast;
    TQuery* m_bombas;
    TDataSet* m_mvAbast;
    bool m_usaFid = false;
};

// Components: named objects owned by a form (or by the application). The
// owner destroys what it owns, last created first. Destroying a component
// earlier removes it from its owner.
#pragma once

#include <QString>
#include <vector>

#include "vcl/types.h"

namespace vcl {

class TComponent : public TObject {
 public:
  explicit TComponent(TComponent* owner);
  ~TComponent() override;
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  const QString& Name() const { return name_; }
  void SetName(const QString& name) { name_ = name; }
  TComponent* Owner() const { return owner_; }

  // The owned component of that name, or null.
  TComponent* FindComponent(const QString& name) const;
  int ComponentCount() const { return static_cast<int>(components_.size()); }
  TComponent* Components(int index) const { return components_.at(index); }

 protected:
  // Destroys every owned component, last created first.
  void DestroyComponents();

 private:
  TComponent* owner_;
  QString name_;
  std::vector<TComponent*> components_;
};

// Destroys a component (or bitmap) and clears the pointer that held it, as
// the form's field of a destroyed control becomes null: Free(Shape1).
template <class T>
void Free(T*& object) {
  T* doomed = object;
  object = nullptr;
  delete doomed;
}

}  // namespace vcl

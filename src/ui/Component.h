#pragma once
// Components: objects owned by another component and destroyed with it,
// in the reverse order of their creation.

#include <string>
#include <vector>

namespace ui {

class TComponent {
 public:
  explicit TComponent(TComponent* owner);
  virtual ~TComponent();
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  TComponent* Owner() const { return owner_; }
  const std::vector<TComponent*>& Components() const { return components_; }

  std::wstring Name;
  int Tag = 0;

 private:
  TComponent* owner_;
  std::vector<TComponent*> components_;
};

}  // namespace ui
